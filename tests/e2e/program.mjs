// The program as a suite uses it: started before the suite's tests (its page drawn, the window
// at the size asked for) and stopped after them; the shop set up from shop_fixture.mjs; the
// owner signed in, through the core for the suite's own calls and on the screen as a person
// does; every call's answer checked. Hooks a suite registers before calling openProgram run
// before the start, and those it registers after, after the stop.
//
//   const app = openProgram({ size: [1024, 680] });
//   const { driver, ok } = app;
//   step("…", async () => {
//     await app.setUpShop(owner);              // app.token is the owner's session
//     const id = await ok("save_medicine", { id: null, input: medicineInput("Dolo 650 Tab") });
//     await app.signIn();                      // the page afresh, signed in as the owner
//   });
import { after, before } from "node:test";
import assert from "node:assert/strict";
import { WebDriver } from "selenium-webdriver";
import { endProgram, invoke, startSession, waitForPage } from "./driver.mjs";
import { programPid, reattachSession } from "./processes.mjs";
import { setWindowSize, signIn } from "./screens.mjs";
import { shopSetup } from "./shop_fixture.mjs";

// `env` (an object, or a function called at each start) replaces the environment the program
// sees; `size` is the window's inner [width, height].
export function openProgram({ size, env } = {}) {
  // The driver sessions on the window, the newest last: a restart replaces the first, a
  // reattachment adds one.
  const sessions = [];
  let owner = null;

  const current = () => {
    const session = sessions.at(-1);
    if (!session) throw new Error("the program is not running");
    return session;
  };

  const app = {
    // The owner's session of the core, once the shop is set up.
    token: "",

    // The driver of the window as it is now: the same object across restarts, so a suite can
    // take it once.
    driver: new Proxy(Object.create(WebDriver.prototype), {
      get(_, name) {
        // Not a promise: `await` asks for `then`.
        if (name === "then") return undefined;
        const driver = current().driver;
        const value = Reflect.get(driver, name, driver);
        return typeof value === "function" ? value.bind(driver) : value;
      },
    }),

    // The program's process.
    get pid() {
      return programPid(sessions[0].driverPid);
    },

    async start() {
      const session = await startSession({ env: typeof env === "function" ? env() : env });
      sessions.push(session);
      await waitForPage(session.driver);
      if (size) await setWindowSize(session.driver, ...size);
    },
    // Ends the program and waits until it has gone (its exit backup taken).
    async stop() {
      const session = sessions.pop();
      if (session) await endProgram(session);
    },
    async restart() {
      await app.stop();
      await app.start();
    },
    // A second driver on the same window, once the page's process died and took the first
    // driver's session with it.
    async reattach() {
      sessions.push(await reattachSession(app.pid));
    },

    // Calls a command with the owner's session (or `token`) and answers its value; a refusal
    // fails the test with the whole answer.
    async ok(cmd, args = {}, token = app.token) {
      const reply = await invoke(app.driver, cmd, { token, ...args });
      assert.equal(reply.ok, true, `${cmd}: ${JSON.stringify(reply)}`);
      return reply.value;
    },
    // A new session of the core for `person` ({ username, password }).
    async logIn(person) {
      return (await app.ok("login", { username: person.username, password: person.password })).token;
    },
    // The first-run setup of the shop from shop_fixture.mjs, `fields` changed, with `person`
    // ({ name, username, password }) as its owner, who is then logged in for app.token.
    async setUpShop(person, fields = {}) {
      await app.ok("setup", { input: shopSetup(person, fields) });
      owner = person;
      app.token = await app.logIn(person);
      return app.token;
    },
    // The page loaded afresh, so it reads what the suite changed through the core, and `person`
    // (the owner by default) signed in on its sign-in screen.
    async signIn(person = owner) {
      const driver = app.driver;
      await driver.navigate().refresh();
      await waitForPage(driver);
      await signIn(driver, person.username, person.password);
    },
  };

  before(() => app.start());
  // At the end no exit backup is awaited: the suite's session ends with it.
  after(async () => {
    const failures = [];
    while (sessions.length > 0) await sessions.pop().stop().catch((e) => failures.push(e));
    if (failures.length > 0) throw failures[0];
  });
  return app;
}
