import "@testing-library/dom";
import { beforeEach } from "vitest";
import { fakeCore, installFakeCore } from "./fakeCore";

installFakeCore();
beforeEach(() => fakeCore.reset());
