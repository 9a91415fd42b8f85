// The server of `scripts/web --serve`, run as that command runs it, sent
// requests that a page in the player's browser could send to 127.0.0.1: each
// gets an answer, and the game's page is still served afterwards. It serves a
// copy of the built page in a folder of the test's own, beside a folder and
// the dotfiles that a checkout or an editor leaves in one, which are never sent.
//
// node --test serve_test.js, with VASK_WEB_DIR (the built page) set and `send`
// on NODE_PATH; scripts/web-test does that.
"use strict";

const assert = require("node:assert/strict");
const { spawn } = require("child_process");
const crypto = require("crypto");
const fs = require("fs");
const net = require("net");
const os = require("os");
const path = require("path");
const { after, before, describe, it } = require("node:test");

const { pageFiles } = require("../../platform/web/make_page");

const WEB_DIR = process.env.VASK_WEB_DIR;
const SERVER = path.join(__dirname, "../../platform/web/serve.js");
const ANSWER_TIMEOUT_MS = 5000;
const START_TIMEOUT_MS = 10000;
// The page's files under their shipped names, as platform/web/files.txt lists them.
const PAGE_FILES = WEB_DIR ? pageFiles(WEB_DIR) : [];
// The content type that each kind of file of the page must be served with:
// a browser takes an app's manifest and a service worker only with these.
const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
};
// Files that are not the page's, each with a text of its own that no answer may hold.
const tag = crypto.randomBytes(8).toString("hex");
const HIDDEN = {
  ".env": `a dotfile's secret ${tag}`,
  ".git/config": `a dot folder's secret ${tag}`,
  "tools/.notes": `a dotfile's secret in a folder ${tag}`,
};

let folder;
let server;
let port;

// Sends `raw` over a fresh connection, half-closes it when `cut` is set (a
// request cut off: nothing more will come), and
// resolves to the status of the answer and its whole text (null: no answer).
function request(raw, { cut = false } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1");
    let text = "";
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`no answer within ${ANSWER_TIMEOUT_MS} ms to ${JSON.stringify(raw.slice(0, 60))}`));
    }, ANSWER_TIMEOUT_MS);
    socket.on("connect", () => {
      socket.write(raw);
      if (cut) socket.end();
    });
    socket.on("data", (chunk) => {
      text += chunk.toString("latin1");
    });
    socket.on("error", () => {});
    socket.on("close", () => {
      clearTimeout(timer);
      const match = /^HTTP\/1\.1 (\d{3}) /.exec(text);
      resolve({ status: match ? Number(match[1]) : null, text });
    });
  });
}

const get = (target) => `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`;

before(async () => {
  assert.ok(WEB_DIR, "VASK_WEB_DIR must name the built page");
  folder = fs.mkdtempSync(path.join(os.tmpdir(), "vask-serve-test-"));
  for (const file of PAGE_FILES) {
    fs.mkdirSync(path.dirname(path.join(folder, file)), { recursive: true });
    fs.copyFileSync(path.join(WEB_DIR, file), path.join(folder, file));
  }
  fs.mkdirSync(path.join(folder, "tools"));
  fs.writeFileSync(path.join(folder, "tools", "page.txt"), "a file in a folder\n");
  for (const [file, text] of Object.entries(HIDDEN)) {
    fs.mkdirSync(path.dirname(path.join(folder, file)), { recursive: true });
    fs.writeFileSync(path.join(folder, file), text);
  }
  server = spawn(process.execPath, [SERVER, folder, "0"], { stdio: ["ignore", "pipe", "pipe"] });
  let log = "";
  server.stderr.on("data", (chunk) => (log += chunk));
  port = await new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(
      () => reject(new Error(`the server printed no address within ${START_TIMEOUT_MS} ms: ${out}${log}`)),
      START_TIMEOUT_MS,
    );
    server.stdout.on("data", (chunk) => {
      out += chunk;
      const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (match) {
        clearTimeout(timer);
        resolve(Number(match[1]));
      }
    });
    server.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`the server exited (${code}) before serving: ${log}`));
    });
  });
  server.on("exit", (code, signal) => {
    server.exitedWith = `${code ?? signal}; its output: ${log}`;
  });
});

after(() => {
  if (server && server.exitCode === null) server.kill();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

// The server answers a plain request for the page after `what`.
async function assertStillServes(what) {
  const { status, text } = await request(get("/index.html"));
  assert.equal(
    status,
    200,
    `no page after ${what}: ${JSON.stringify(text.slice(0, 200))}; the server ${
      server.exitCode === null && server.signalCode === null ? "still runs" : `exited: ${server.exitedWith}`
    }`,
  );
}

describe("scripts/web --serve", () => {
  const BAD = [
    { name: "a malformed escape", raw: get("/%E0%A4%A"), status: 400 },
    { name: "a lone percent sign", raw: get("/index.html%"), status: 400 },
    { name: "a NUL", raw: get("/a%00b"), status: 400 },
    { name: "an encoded .. out of the folder", raw: get("/..%2f..%2f..%2fetc%2fpasswd"), status: 404 },
    { name: "an encoded .. segment", raw: get("/%2e%2e/%2e%2e/etc/passwd"), status: 404 },
    { name: "a backslash ..", raw: get("/..%5c..%5cetc%5cpasswd"), status: 404 },
    { name: "a file name longer than the system allows", raw: get(`/${"a".repeat(5000)}`), status: 404 },
    { name: "a request line longer than the server reads", raw: get(`/${"a".repeat(100000)}`), status: 400 },
    { name: "a folder", raw: get("/tools"), status: 404 },
    { name: "a missing file", raw: get("/missing.js"), status: 404 },
    { name: "an unknown method", raw: "BREW / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", cut: true, status: 400 },
    { name: "a method that changes files", raw: "DELETE /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", status: 405 },
    { name: "a request cut off in its request line", raw: "GET /index.ht", cut: true, status: 400 },
    { name: "a request cut off in its headers", raw: "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nAcc", cut: true, status: 400 },
    { name: "no HTTP at all", raw: "\x00\x01\x02 hello\r\n\r\n", cut: true, status: 400 },
    { name: "a full URL with a malformed escape", raw: get("http://127.0.0.1/%E0%A4%A"), status: 400 },
    // Targets that Node's parser lets through and that are neither a path nor
    // a URL that parses: the server must not take them as either.
    { name: "the asterisk target *", raw: get("*"), status: 400 },
    { name: "a full URL without a host", raw: get("http://"), status: 400 },
    { name: "a full URL with a broken host", raw: get("http://[::1/index.html"), status: 400 },
  ];
  for (const bad of BAD) {
    it(`answers ${bad.status} to ${bad.name} and goes on`, async () => {
      const { status, text } = await request(bad.raw, { cut: bad.cut });
      assert.equal(status, bad.status, `answered: ${JSON.stringify(text.slice(0, 200))}`);
      assert.doesNotMatch(text, /root:/, "a file outside the folder was sent");
      await assertStillServes(bad.name);
    });
  }

  const DOTTED = [
    { name: "a dotfile", target: "/.env" },
    { name: "a dotfile, its dot encoded", target: "/%2eenv" },
    { name: "a file in a dot folder", target: "/.git/config" },
    { name: "a file in a dot folder, its dot encoded", target: "/%2Egit/config" },
    { name: "a file in a dot folder, its slash encoded too", target: "/%2egit%2fconfig" },
    { name: "a dotfile in a folder", target: "/tools/.notes" },
    { name: "a dotfile named by a full URL", target: "http://127.0.0.1/.env" },
  ];
  for (const dotted of DOTTED) {
    it(`answers 404 to ${dotted.name}, without its bytes`, async () => {
      const { status, text } = await request(get(dotted.target));
      for (const [file, secret] of Object.entries(HIDDEN)) {
        assert.ok(!text.includes(secret), `the answer to ${dotted.target} holds the bytes of ${file}`);
      }
      assert.equal(status, 404, `answered ${dotted.target}: ${JSON.stringify(text.slice(0, 300))}`);
      await assertStillServes(dotted.name);
    });
  }

  it("serves a file in a folder, so that the folder and dot cases above meet real files", async () => {
    const { status, text } = await request(get("/tools/page.txt"));
    assert.equal(status, 200, text.slice(0, 200));
    assert.match(text, /a file in a folder\n$/);
  });

  it("answers a request whose client goes away without waiting", async () => {
    const socket = net.connect(port, "127.0.0.1");
    await new Promise((resolve) => socket.on("connect", resolve));
    const wasm = PAGE_FILES.find((file) => file.endsWith(".wasm"));
    socket.write(`GET /${wasm} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`);
    socket.destroy();
    const { status } = await request(get("/index.html"));
    assert.equal(status, 200);
  });

  it("still serves the game's page and each of its files, whole, after all of those", async () => {
    for (const [target, file] of [["/", "index.html"], ...PAGE_FILES.map((name) => [`/${name}`, name])]) {
      const type = TYPES[path.extname(file)];
      assert.ok(type, `platform/web/files.txt lists ${file}, whose content type this test does not know: add it to TYPES`);
      const { status, text } = await request(get(target));
      assert.equal(status, 200, `${target}: ${text.slice(0, 200)}`);
      assert.match(text, new RegExp(`\r\nContent-Type: [^\r]*${type.replace(/[+.]/g, "\\$&")}`, "i"), target);
      const body = Buffer.from(text.slice(text.indexOf("\r\n\r\n") + 4), "latin1");
      assert.ok(body.equals(fs.readFileSync(path.join(WEB_DIR, file))), `${target} is not the file ${file} as built`);
    }
    const page = await request(get("/"));
    assert.match(page.text, /<title>Vask game<\/title>/);
    assert.equal(server.exitCode, null, `the server stopped: ${server.exitedWith}`);
  });
});
