// The server of `scripts/web --serve`, run as that command runs it, sent
// requests that a page in the player's browser could send to 127.0.0.1: each
// gets an answer, and the game's page is still served afterwards.
//
// node --test serve_test.js, with VASK_WEB_DIR (the built page) set and `send`
// on NODE_PATH; scripts/web-test does that.
"use strict";

const assert = require("node:assert/strict");
const { spawn } = require("child_process");
const fs = require("fs");
const net = require("net");
const path = require("path");
const { after, before, describe, it } = require("node:test");

const WEB_DIR = process.env.VASK_WEB_DIR;
const SERVER = path.join(__dirname, "../../platform/web/serve.js");
// The page's files, as scripts/web ships them: one a line, # starts a comment line.
const PAGE_FILES = fs
  .readFileSync(path.join(__dirname, "../../platform/web/files.txt"), "utf8")
  .split("\n")
  .filter((line) => line && !line.startsWith("#"));
// The content type that each kind of file of the page must be served with.
const TYPES = { ".html": "text/html", ".js": "javascript", ".wasm": "application/wasm" };
const ANSWER_TIMEOUT_MS = 5000;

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
  server = spawn(process.execPath, [SERVER, WEB_DIR, "0"], { stdio: ["ignore", "pipe", "pipe"] });
  let log = "";
  server.stderr.on("data", (chunk) => (log += chunk));
  port = await new Promise((resolve, reject) => {
    let out = "";
    server.stdout.on("data", (chunk) => {
      out += chunk;
      const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (match) resolve(Number(match[1]));
    });
    server.on("exit", (code) => reject(new Error(`the server exited (${code}) before serving: ${log}`)));
  });
  server.on("exit", (code, signal) => {
    server.exitedWith = `${code ?? signal}; its output: ${log}`;
  });
});

after(() => {
  if (server && server.exitCode === null) server.kill();
});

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
  ];
  for (const bad of BAD) {
    it(`answers ${bad.status} to ${bad.name} and goes on`, async () => {
      const { status, text } = await request(bad.raw, { cut: bad.cut });
      assert.equal(status, bad.status, `answered: ${JSON.stringify(text.slice(0, 200))}`);
      assert.equal(server.exitCode, null, `the server stopped: ${server.exitedWith}`);
      assert.doesNotMatch(text, /root:/, "a file outside the folder was sent");
    });
  }

  it("answers a request whose client goes away without waiting", async () => {
    const socket = net.connect(port, "127.0.0.1");
    await new Promise((resolve) => socket.on("connect", resolve));
    socket.write("GET /vask-game.wasm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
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
      assert.match(text, new RegExp(`\r\nContent-Type: [^\r]*${type}`, "i"), target);
      const body = Buffer.from(text.slice(text.indexOf("\r\n\r\n") + 4), "latin1");
      assert.ok(body.equals(fs.readFileSync(path.join(WEB_DIR, file))), `${target} is not the file ${file} as built`);
    }
    const page = await request(get("/"));
    assert.match(page.text, /<title>Vask game<\/title>/);
    assert.equal(server.exitCode, null, `the server stopped: ${server.exitedWith}`);
  });
});
