// Writes the front end's generated command types: wire_types <file>.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "desktop/frame/command_table.hpp"
#include "desktop/wire_types/typescript_types.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: wire_types <output.ts>\n";
    return 2;
  }
  const std::string text = rv::desktop::typescript_wire_types(rv::desktop::command_table());
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffered text, so the check below catches a failed open, write or flush
  // alike; tested before closing, a late write error could still return 0.
  out.close();
  if (!out) {
    std::cerr << "wire_types: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
