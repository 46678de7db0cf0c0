# SQLCipher 4.5.5 from the pinned npm package in deps/ (Debian's copy is far too old),
# compiled once per build tree as a static library with OpenSSL as its crypto provider.
set(RV_SQLCIPHER_DIR "${PROJECT_SOURCE_DIR}/deps/node_modules/@commapp/sqlcipher-amalgamation/src")
if(NOT EXISTS "${RV_SQLCIPHER_DIR}/sqlite3.c")
  message(FATAL_ERROR "SQLCipher sources missing: run scripts/setup.sh")
endif()
# deps/sqlcipher-integrity-offset.patch: without it no file over 4 GiB passes the start-up check.
file(STRINGS "${RV_SQLCIPHER_DIR}/sqlite3.c" RV_SQLCIPHER_OFFSET_LINE
  REGEX "i64 offset = \\(\\(i64\\)page - 1\\) \\* ctx->page_sz;")
if(NOT RV_SQLCIPHER_OFFSET_LINE)
  message(FATAL_ERROR "SQLCipher sources are not patched: run scripts/setup.sh")
endif()

add_library(rv_sqlcipher STATIC "${RV_SQLCIPHER_DIR}/sqlite3.c")
target_include_directories(rv_sqlcipher SYSTEM PUBLIC "${RV_SQLCIPHER_DIR}")
target_compile_definitions(rv_sqlcipher
  PUBLIC SQLITE_HAS_CODEC SQLITE_TEMP_STORE=2
  PRIVATE SQLCIPHER_CRYPTO_OPENSSL SQLITE_ENABLE_FTS5 SQLITE_THREADSAFE=1
          SQLITE_OMIT_LOAD_EXTENSION SQLITE_DEFAULT_MEMSTATUS=0)
# WebKitGTK loads Debian's libsqlite3 into the same process: our copy's symbols stay
# hidden so neither copy can interpose the other.
set_target_properties(rv_sqlcipher PROPERTIES C_VISIBILITY_PRESET hidden POSITION_INDEPENDENT_CODE ON)
target_compile_options(rv_sqlcipher PRIVATE -O2 -w)
target_link_libraries(rv_sqlcipher PUBLIC OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS} m)
