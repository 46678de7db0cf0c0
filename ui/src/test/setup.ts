import { configure } from "@testing-library/dom";
import { beforeEach } from "vitest";
import { fakeCore, installFakeCore } from "./fakeCore";

// A screen's wait is for its condition, however long a busy machine takes to draw it: the
// one-second default fails on a loaded two-core run while nothing is wrong.
configure({ asyncUtilTimeout: 10_000 });

installFakeCore();
beforeEach(() => fakeCore.reset());
