// The server of `scripts/web --serve`, run as that command runs it, sent
// requests that a page in the player's browser could send to 127.0.0.1: each
// gets an answer, and the game's page is still served afterwards. It serves a
// copy of the built page in a folder of the test's own, beside a folder, the
// dotfiles that a checkout or an editor leaves in one and links, none of
// which is the page's and so never sent.
// The page's head is read as a site that shows a shared link reads it, and
// `--lan` is tried in a network of the test's own (below).
//
// node --test serve_test.js, with VASK_WEB_DIR (the built page) set and the
// server's packages on NODE_PATH; scripts/web-test does that.
"use strict";

const assert = require("node:assert/strict");
const { spawn, spawnSync } = require("child_process");
const crypto = require("crypto");
const fs = require("fs");
const net = require("net");
const os = require("os");
const path = require("path");
const { after, before, describe, it } = require("node:test");
const qrcode = require("qrcode-generator");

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

// Links in the served folder to a file and to a folder outside it (which
// holds an index.html), each holding a text that no answer may hold, and one
// to a file inside it that is not the page's either.
const OUTSIDE_SECRET = `a file outside the folder ${tag}`;
const NOT_PAGE_TEXT = `a file in a folder that is not the page's ${tag}\n`;
const LINKS = {
  "outside.txt": "outside/secret.txt",
  "outside-folder": "outside",
  "inside.txt": "page/tools/page.txt",
};

let folder;
let outside;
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
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "vask-serve-test-"));
  folder = path.join(work, "page");
  outside = path.join(work, "outside");
  fs.mkdirSync(folder);
  fs.mkdirSync(outside);
  fs.writeFileSync(path.join(outside, "secret.txt"), OUTSIDE_SECRET);
  fs.writeFileSync(path.join(outside, "index.html"), OUTSIDE_SECRET);
  for (const file of PAGE_FILES) {
    fs.mkdirSync(path.dirname(path.join(folder, file)), { recursive: true });
    fs.copyFileSync(path.join(WEB_DIR, file), path.join(folder, file));
  }
  fs.mkdirSync(path.join(folder, "tools"));
  fs.writeFileSync(path.join(folder, "tools", "page.txt"), NOT_PAGE_TEXT);
  for (const [file, text] of Object.entries(HIDDEN)) {
    fs.mkdirSync(path.dirname(path.join(folder, file)), { recursive: true });
    fs.writeFileSync(path.join(folder, file), text);
  }
  for (const [link, target] of Object.entries(LINKS)) fs.symlinkSync(path.join(work, target), path.join(folder, link));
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
  if (folder) fs.rmSync(path.dirname(folder), { recursive: true, force: true });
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

  // What must never be served, and the secrets its answer must not hold:
  // hidden files, and whatever a link points to outside the folder.
  const hidden = Object.entries(HIDDEN).map(([file, secret]) => ({ secret, holder: file }));
  const outside = [{ secret: OUTSIDE_SECRET, holder: "a file outside the folder" }];
  const notPage = [{ secret: NOT_PAGE_TEXT, holder: "a file of the folder that is not the page's" }];
  const REFUSED = [
    { name: "a dotfile", target: "/.env", secrets: hidden },
    { name: "a dotfile, its dot encoded", target: "/%2eenv", secrets: hidden },
    { name: "a file in a dot folder", target: "/.git/config", secrets: hidden },
    { name: "a file in a dot folder, its dot encoded", target: "/%2Egit/config", secrets: hidden },
    { name: "a file in a dot folder, its slash encoded too", target: "/%2egit%2fconfig", secrets: hidden },
    { name: "a dotfile in a folder", target: "/tools/.notes", secrets: hidden },
    { name: "a dotfile named by a full URL", target: "http://127.0.0.1/.env", secrets: hidden },
    { name: "a link to a file outside the folder", target: "/outside.txt", secrets: outside },
    { name: "a file in a link to a folder outside the folder", target: "/outside-folder/secret.txt", secrets: outside },
    { name: "a file in a link to a folder outside, its slash encoded", target: "/outside-folder%2fsecret.txt", secrets: outside },
    { name: "a link to a folder outside the folder, with its slash", target: "/outside-folder/", secrets: outside },
    { name: "a file of the folder that is not the page's", target: "/tools/page.txt", secrets: notPage },
    { name: "a link to a file of the folder that is not the page's", target: "/inside.txt", secrets: notPage },
  ];
  for (const refused of REFUSED) {
    it(`answers 404 to ${refused.name}, without its bytes`, async () => {
      const { status, text } = await request(get(refused.target));
      for (const { secret, holder } of refused.secrets) {
        assert.ok(!text.includes(secret), `the answer to ${refused.target} holds the bytes of ${holder}`);
      }
      assert.equal(status, 404, `answered ${refused.target}: ${JSON.stringify(text.slice(0, 300))}`);
      await assertStillServes(refused.name);
    });
  }

  // One of the page's names flipped, again and again, between a link to a
  // copy of its file inside the folder and a link to a file outside it, while
  // the server is asked for it ASKS times, RACING at once: a server that
  // checks where a name leads and then opens it anew can be raced into
  // sending the outside file. The page's own file, or no file, every time.
  it("sends nothing from outside the folder while one of the page's names is flipped to a link outside under it", async () => {
    const ASKS = 600;
    const RACING = 20;
    const FLIP_LIMIT_MS = 60000;
    const name = "manifest.webmanifest";
    const served = path.join(folder, name);
    const copy = path.join(folder, "tools", name);
    fs.copyFileSync(path.join(WEB_DIR, name), copy);
    const flipper = spawn(
      process.execPath,
      [
        "-e",
        `const fs = require("fs");
        const [name, inside, outside, limit] = process.argv.slice(1);
        for (let i = 0, until = Date.now() + Number(limit); Date.now() < until; i++) {
          fs.symlinkSync(i % 2 ? outside : inside, name + ".next");
          fs.renameSync(name + ".next", name);
        }`,
        served,
        copy,
        path.join(path.dirname(folder), "outside", "secret.txt"),
        String(FLIP_LIMIT_MS),
      ],
      { stdio: "ignore" },
    );
    const flipperGone = new Promise((resolve) => flipper.on("exit", resolve));
    try {
      for (const deadline = Date.now() + START_TIMEOUT_MS; !fs.lstatSync(served).isSymbolicLink(); ) {
        assert.ok(Date.now() < deadline, `the flipping of ${name} did not start within ${START_TIMEOUT_MS} ms`);
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
      const manifest = fs.readFileSync(path.join(WEB_DIR, name));
      // Each answer: the outside file's text in it, a 200 of other bytes than
      // the page's file (a size read from one file and bytes sent from another),
      // or any status but 200 and 404.
      const answers = { leaked: 0, wrong: 0, statuses: {}, first: null };
      const ask = async () => {
        const { status, text } = await request(get(`/${name}`));
        answers.statuses[status] = (answers.statuses[status] || 0) + 1;
        const body = Buffer.from(text.slice(text.indexOf("\r\n\r\n") + 4), "latin1");
        const leaked = text.includes(OUTSIDE_SECRET);
        const wrong = status === 200 ? !body.equals(manifest) : status !== 404;
        if (leaked) answers.leaked++;
        if (wrong) answers.wrong++;
        if ((leaked || wrong) && !answers.first) answers.first = text.slice(0, 400);
      };
      await Promise.all(
        Array.from({ length: RACING }, async () => {
          for (let i = 0; i < ASKS / RACING; i++) await ask();
        }),
      );
      assert.ok(
        answers.leaked === 0 && answers.wrong === 0,
        `of ${ASKS} answers for /${name}, ${answers.leaked} held the file outside the folder and ${answers.wrong} were not the page's file whole nor a 404 (statuses: ${JSON.stringify(answers.statuses)}); the first: ${JSON.stringify(answers.first)}`,
      );
    } finally {
      flipper.kill("SIGKILL");
      await flipperGone;
      fs.rmSync(served, { force: true });
      fs.rmSync(`${served}.next`, { force: true });
      fs.copyFileSync(path.join(WEB_DIR, name), served);
    }
    await assertStillServes("the flipped name");
  });

  // The server reads the page's files as it starts, and only plain files of
  // the folder: a folder where one is a symlink (to a file inside it, even) or
  // missing is refused, with a sentence that names it and status 2.
  const UNSERVED = [
    { name: "a symlink", make: (file) => fs.symlinkSync(path.join(folder, "tools", "page.txt"), file), says: /is a symbolic link/ },
    { name: "missing", make: () => {}, says: /cannot be read \(ENOENT\)/ },
  ];
  for (const unserved of UNSERVED) {
    it(`refuses to start, with a sentence and status 2, when a file of the page is ${unserved.name}`, () => {
      const copy = fs.mkdtempSync(path.join(path.dirname(folder), "unserved-"));
      for (const file of PAGE_FILES) fs.copyFileSync(path.join(WEB_DIR, file), path.join(copy, file));
      const file = path.join(copy, "manifest.webmanifest");
      fs.rmSync(file);
      unserved.make(file);
      const { status, stdout, stderr } = spawnSync(process.execPath, [SERVER, copy, "0"], { encoding: "utf8", timeout: START_TIMEOUT_MS });
      assert.equal(status, 2, `the server ${status === null ? `still ran after ${START_TIMEOUT_MS} ms` : `exited with ${status}`}: ${stdout}${stderr}`);
      assert.match(stderr, new RegExp(`manifest\\.webmanifest`));
      assert.match(stderr, unserved.says);
      assert.equal(stdout, "", "the server said it serves");
    });
  }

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

  it("names the game's version in its head, the project's version of CMakeLists.txt", async () => {
    const { text } = await request(get("/"));
    const head = text.slice(0, text.indexOf("</head>"));
    const cmake = fs.readFileSync(path.join(__dirname, "../../CMakeLists.txt"), "utf8");
    const project = /^project\([^)]* VERSION ([0-9.]+)[ )]/m.exec(cmake);
    assert.ok(project, "CMakeLists.txt has no project() line with a VERSION");
    const named = /<meta name="version" content="([^"]*)">/.exec(head);
    assert.ok(named, `the page's head names no version:\n${head}`);
    assert.equal(named[1], project[1]);
  });

  // What a site that shows a shared link as a card reads from the page's
  // head. The picture is fetched as such a site fetches it, from the page's
  // address; the server's folder holds only the page's files, so a picture
  // that is served is one that is shipped.
  it("gives the page a description and a link preview whose picture it ships", async () => {
    const { text } = await request(get("/"));
    const head = text.slice(0, text.indexOf("</head>"));
    const meta = Object.fromEntries(
      [...head.matchAll(/<meta (?:name|property)="([^"]+)" content="([^"]*)">/g)].map(([, key, value]) => [key, value]),
    );
    const manifest = JSON.parse(fs.readFileSync(path.join(WEB_DIR, "manifest.webmanifest"), "utf8"));
    assert.equal(meta.description, manifest.description, "the page describes itself otherwise than the app's manifest");
    assert.equal(meta["og:description"], meta.description);
    assert.equal(meta["og:title"], /<title>([^<]*)<\/title>/.exec(head)[1]);
    // A square picture makes a summary card, a wide one a large card.
    assert.equal(meta["twitter:card"], "summary");
    assert.ok(meta["og:image"], `no og:image among ${JSON.stringify(meta)}`);
    const image = new URL(meta["og:image"], `http://127.0.0.1:${port}/`);
    const answer = await request(get(image.pathname));
    assert.equal(answer.status, 200, `the preview's picture ${image}: ${answer.text.slice(0, 200)}`);
    assert.match(answer.text, /\r\nContent-Type: image\/png/i);
    assert.equal(meta["og:image:type"], "image/png");
    // A PNG's size is in its first chunk, IHDR: width and height at bytes 16 and 20.
    const png = Buffer.from(answer.text.slice(answer.text.indexOf("\r\n\r\n") + 4), "latin1");
    assert.equal(png.toString("latin1", 12, 16), "IHDR", `${image} is not a PNG`);
    const [width, height] = [png.readUInt32BE(16), png.readUInt32BE(20)];
    assert.deepEqual([meta["og:image:width"], meta["og:image:height"]], [String(width), String(height)]);
    // Sites ask for 200 pixels or more, and crop a summary card's picture square.
    assert.ok(width >= 200 && width === height, `the preview's picture is ${width} x ${height}`);
  });
});

// `scripts/web --serve --lan`, in a network of the test's own: a private
// network namespace (in a user namespace of its own, so that it needs no
// root; as root in a chroot, which refuses those, a network namespace alone)
// whose two ends of a veth pair carry documentation addresses. The
// server and every request run inside it: nothing reaches the machine's own
// network, and the server's choice of address meets interfaces that the test
// knows. Needs util-linux's unshare and nsenter, and iproute2's ip.
describe("scripts/web --serve --lan", () => {
  const INTERFACES = [
    { name: "vask-a", address: "198.51.100.7" },
    { name: "vask-b", address: "203.0.113.7" },
  ];
  const SETUP = [
    "ip link set lo up",
    `ip link add ${INTERFACES[0].name} type veth peer name ${INTERFACES[1].name}`,
    ...INTERFACES.flatMap(({ name, address }) => [`ip addr add ${address}/24 dev ${name}`, `ip link set ${name} up`]),
    `ip route add default dev ${INTERFACES[0].name}`,
  ].join(" && ");
  // Fetches the URL in argv[1] and prints { status, body } or { error }.
  const CLIENT = `
    const request = require("http").get(process.argv[1], (response) => {
      let body = "";
      response.on("data", (chunk) => (body += chunk));
      response.on("end", () => console.log(JSON.stringify({ status: response.statusCode, body })));
    });
    request.setTimeout(${ANSWER_TIMEOUT_MS}, () => request.destroy(new Error("no answer")));
    request.on("error", (error) => console.log(JSON.stringify({ error: error.code || error.message })));`;

  let network; // the process that holds the namespace
  // How namespaces are made and entered: with a user namespace where the system allows one.
  let unshareFlags = ["--user", "--map-root-user", "--net"];
  let nsenterFlags = ["-U", "-n"];
  let skipped;
  const servers = [];

  // Runs `command` in the test's network, to its end or the limit; resolves to { code, stdout, stderr }.
  function runInNetwork(command, args) {
    return new Promise((resolve, reject) => {
      const child = spawn("nsenter", ["-t", String(network.pid), ...nsenterFlags, command, ...args]);
      let stdout = "";
      let stderr = "";
      child.stdout.on("data", (chunk) => (stdout += chunk));
      child.stderr.on("data", (chunk) => (stderr += chunk));
      const timer = setTimeout(() => {
        child.kill("SIGKILL");
        reject(new Error(`${command} ${args.join(" ").slice(0, 80)} did not end within ${START_TIMEOUT_MS} ms: ${stderr}`));
      }, START_TIMEOUT_MS);
      child.on("close", (code) => {
        clearTimeout(timer);
        resolve({ code, stdout, stderr });
      });
    });
  }

  async function fetchInNetwork(url) {
    const { stdout, stderr } = await runInNetwork(process.execPath, ["-e", CLIENT, url]);
    assert.ok(stdout, `the request for ${url} printed nothing: ${stderr}`);
    return JSON.parse(stdout);
  }

  // Starts serve.js with `options` in the test's network; resolves to its URL
  // and its output, once it has said how to stop it, which it says last.
  function startServerInNetwork(options) {
    const child = spawn("nsenter", ["-t", String(network.pid), ...nsenterFlags, process.execPath, SERVER, folder, ...options]);
    servers.push(child);
    let out = "";
    let log = "";
    child.stderr.on("data", (chunk) => (log += chunk));
    return new Promise((resolve, reject) => {
      const timer = setTimeout(
        () => reject(new Error(`the server (${options.join(" ")}) printed no address within ${START_TIMEOUT_MS} ms: ${out}${log}`)),
        START_TIMEOUT_MS,
      );
      child.stdout.on("data", (chunk) => {
        out += chunk;
        const match = /(http:\/\/[^/\s]+\/)[^]*Ctrl\+C stops the server/.exec(out);
        if (match) {
          clearTimeout(timer);
          resolve({ url: match[1], out });
        }
      });
      child.on("exit", (code) => {
        clearTimeout(timer);
        reject(new Error(`the server (${options.join(" ")}) exited (${code}) before serving: ${log}`));
      });
    });
  }

  // The modules of the QR code printed after `heading` in `out`, as rows of
  // booleans (true: dark), without the light quiet zone around them. Each
  // character holds two modules, one above the other; light ones are drawn.
  function printedModules(out, heading) {
    const start = out.indexOf(heading) + heading.length;
    const lines = out.slice(start, out.indexOf("\nCtrl+C", start)).trim().split("\n");
    const UPPER_DARK = { "█": false, "▀": false, "▄": true, " ": true };
    const LOWER_DARK = { "█": false, "▀": true, "▄": false, " ": true };
    const rows = lines.flatMap((line) => [[...line].map((c) => UPPER_DARK[c]), [...line].map((c) => LOWER_DARK[c])]);
    // A code of an odd number of rows ends in a line of upper halves alone.
    if (/^[▀ ]+$/.test(lines[lines.length - 1])) rows.pop();
    assert.ok(rows.flat().every((module) => module !== undefined), `not a QR code of block characters:\n${lines.join("\n")}`);
    const dark = rows.map((row) => row.map((module, column) => (module ? column : -1)).filter((column) => column >= 0));
    const top = dark.findIndex((columns) => columns.length > 0);
    const bottom = dark.findLastIndex((columns) => columns.length > 0);
    const left = Math.min(...dark.flat());
    const right = Math.max(...dark.flat());
    return rows.slice(top, bottom + 1).map((row) => row.slice(left, right + 1));
  }

  // True when `modules` are the QR code of `text` at one of the four error correction levels.
  function isQrCodeOf(modules, text) {
    return ["L", "M", "Q", "H"].some((level) => {
      const code = qrcode(0, level);
      code.addData(text);
      code.make();
      const size = code.getModuleCount();
      return (
        modules.length === size &&
        modules.every((row, r) => row.length === size && row.every((module, c) => module === code.isDark(r, c)))
      );
    });
  }

  // Starts the process that holds the test's network, made by unshare with
  // `unshareFlags`; resolves to whether it was made, and its log.
  function makeNetwork(unshareFlags) {
    network = spawn("unshare", [...unshareFlags, "sh", "-c", `${SETUP} && echo ready && exec sleep infinity`]);
    let log = "";
    network.stderr.on("data", (chunk) => (log += chunk));
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`the test's network was not made within ${START_TIMEOUT_MS} ms: ${log}`)), START_TIMEOUT_MS);
      network.stdout.on("data", (chunk) => {
        if (String(chunk).includes("ready")) {
          clearTimeout(timer);
          resolve({ made: true, log });
        }
      });
      network.on("error", (error) => {
        clearTimeout(timer);
        reject(new Error(`could not run unshare (util-linux) to make the test's network: ${error.message}`));
      });
      network.on("exit", () => {
        clearTimeout(timer);
        resolve({ made: false, log });
      });
    });
  }

  before(async () => {
    let { made, log } = await makeNetwork(unshareFlags);
    // A chroot refuses user namespaces even to root, who needs none for a
    // network namespace alone.
    if (!made && process.getuid?.() === 0) {
      ({ made, log } = await makeNetwork(["--net"]));
      if (made) [unshareFlags, nsenterFlags] = [["--net"], ["-n"]];
    }
    if (made) return;
    // A kernel or container that refuses namespaces cannot run these cases;
    // a missing ip (iproute2, which scripts/web-test installs) is a fault.
    assert.doesNotMatch(log, /ip: not found|ip: No such file/, `the test's network needs iproute2's ip: ${log}`);
    skipped = `no network namespace of the test's own could be made here: ${log.trim()}`;
  });

  after(() => {
    for (const child of servers) if (child.exitCode === null) child.kill();
    if (network && network.exitCode === null) network.kill();
  });

  it("answers on the network address it is given, and prints it, the warning and its QR code", async (t) => {
    if (skipped) return t.skip(skipped);
    const { address } = INTERFACES[1];
    const { url, out } = await startServerInNetwork(["0", "--lan", address]);
    assert.match(url, new RegExp(`^http://${address.replace(/\./g, "\\.")}:\\d+/$`), out);
    assert.match(out, /Anyone on that network can load the page/, out);
    const heading = "point its camera at this code:";
    assert.ok(out.includes(heading), out);
    assert.ok(isQrCodeOf(printedModules(out, heading), url), `the QR code printed is not that of ${url}:\n${out}`);
    const answer = await fetchInNetwork(url);
    assert.equal(answer.status, 200, JSON.stringify(answer).slice(0, 200));
    assert.match(answer.body, /<title>Vask game<\/title>/);
  });

  it("answers only on 127.0.0.1 without --lan", async (t) => {
    if (skipped) return t.skip(skipped);
    const { url } = await startServerInNetwork(["0"]);
    const port = new URL(url).port;
    assert.equal(url, `http://127.0.0.1:${port}/`);
    for (const { address } of INTERFACES) {
      const answer = await fetchInNetwork(`http://${address}:${port}/`);
      assert.equal(answer.error, "ECONNREFUSED", `without --lan, ${address} answered: ${JSON.stringify(answer).slice(0, 200)}`);
    }
    assert.equal((await fetchInNetwork(url)).status, 200, "the server did not answer on 127.0.0.1 either");
  });

  // Either interface in turn holds the default route, so that taking the
  // first address fails one of the two.
  for (const { name, address } of INTERFACES) {
    it(`takes the address of the default route's interface, ${name}, when given none`, async (t) => {
      if (skipped) return t.skip(skipped);
      const route = await runInNetwork("ip", ["route", "replace", "default", "dev", name]);
      assert.equal(route.code, 0, route.stderr);
      const { url, out } = await startServerInNetwork(["--lan"]);
      assert.equal(new URL(url).hostname, address, out);
      assert.equal((await fetchInNetwork(url)).status, 200);
    });
  }

  const REFUSED = [
    { name: "an address of no interface here", address: "192.0.2.200" },
    { name: "a loopback address", address: "127.0.0.1" },
  ];
  for (const { name, address } of REFUSED) {
    it(`refuses --lan with ${name}, with a sentence and status 2`, async (t) => {
      if (skipped) return t.skip(skipped);
      const { code, stdout, stderr } = await runInNetwork(process.execPath, [SERVER, folder, "0", "--lan", address]);
      assert.equal(code, 2, `${stdout}${stderr}`);
      assert.match(stderr, new RegExp(`'${address.replace(/\./g, "\\.")}' is not an address of this machine's network interfaces`));
      // The addresses it offers instead are those it can listen on.
      for (const { address: own } of INTERFACES) assert.ok(stderr.includes(own), `${own} is not offered: ${stderr}`);
      assert.doesNotMatch(stderr, /fe80:/i, "a link-local address is offered");
      assert.equal(stdout, "", "the server said it serves");
    });
  }

  it("refuses --lan with a link-local address, which it cannot listen on without a scope, with a sentence and status 2", async (t) => {
    if (skipped) return t.skip(skipped);
    const listed = await runInNetwork(process.execPath, ["-e", `console.log(JSON.stringify(require("os").networkInterfaces()))`]);
    const linkLocal = Object.values(JSON.parse(listed.stdout))
      .flat()
      .find((address) => /^fe80:/i.test(address.address));
    if (!linkLocal) return t.skip("the test's network has no IPv6 link-local address (IPv6 is off here)");
    const { code, stdout, stderr } = await runInNetwork(process.execPath, [SERVER, folder, "0", "--lan", linkLocal.address]);
    assert.equal(code, 2, `${stdout}${stderr}`);
    assert.match(stderr, /is a link-local address, which a browser cannot open; name another/);
    assert.equal(stdout, "", "the server said it serves");
  });

  it("refuses --lan on a machine with no network address, with a sentence and status 1", async (t) => {
    if (skipped) return t.skip(skipped);
    // A network namespace of its own, with loopback alone.
    const child = spawn("unshare", [...unshareFlags, process.execPath, SERVER, folder, "0", "--lan"]);
    let output = "";
    child.stdout.on("data", (chunk) => (output += chunk));
    child.stderr.on("data", (chunk) => (output += chunk));
    const code = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        child.kill("SIGKILL");
        reject(new Error(`the server on loopback alone did not end within ${START_TIMEOUT_MS} ms: ${output}`));
      }, START_TIMEOUT_MS);
      child.on("close", (status) => {
        clearTimeout(timer);
        resolve(status);
      });
    });
    assert.equal(code, 1, output);
    assert.match(output, /^this machine has no network address other than loopback: is it on a network\?\n$/);
  });
});
