// The server of `scripts/web --serve`: `node serve.js FOLDER [PORT] [--lan
// [ADDRESS]]` serves the built page in FOLDER on 127.0.0.1 (on a free port when
// PORT is 0 or absent), prints its address and serves until stopped. With
// --lan it listens on this machine's address on its network instead (ADDRESS,
// or the address of the interface that holds the default route), so that a
// phone on the same network can load the page, and prints that address as a
// QR code too. Any page in the player's browser can send requests to
// 127.0.0.1, and with --lan anyone on the network can, so every request gets
// an answer and none stops the server. It serves the page's own files alone,
// those that platform/web/files.txt lists (and the folder's address, its
// index.html), each read once as the server starts: no request ever names a
// file on the disk, so no link, dotfile or other file of the folder, nor one
// put there or changed while it serves, can be sent. Everything else is not
// found (404). --lan offers only addresses that it can listen on and that a
// browser can open: not IPv6's link-local ones (fe80::), which need an
// interface's scope that a URL cannot carry.
"use strict";

const crypto = require("crypto");
const fs = require("fs");
const http = require("http");
const net = require("net");
const os = require("os");
const path = require("path");
const fresh = require("fresh");
const mime = require("mime-types");
const qrcode = require("qrcode-generator");
const parseRange = require("range-parser");

const { pageFiles } = require("./make_page");

const LOOPBACK = "127.0.0.1";

class FolderError extends Error {}

// Answers a request that is not served: a short text, and the connection kept
// only when the request was read in full.
function refuse(response, status, headers) {
  const body = `${http.STATUS_CODES[status] || "Error"}\n`;
  response.writeHead(status, {
    "Content-Type": "text/plain; charset=utf-8",
    "Content-Length": Buffer.byteLength(body),
    "Cache-Control": "no-store",
    ...headers,
  });
  response.end(body);
}

// Reads the page's files in `folder` into memory: a map from each file's path
// on the server ("/index.html", and "/" for it too) to its bytes and headers.
// Each is opened once, and only as a file of the folder itself: a listed name
// that is a symlink (or no plain file) is refused, with a FolderError that
// says which.
function readPage(folder) {
  let names;
  try {
    names = pageFiles(folder);
  } catch (error) {
    throw new FolderError(`${folder} does not hold the built page: ${error.message}`);
  }
  const files = new Map();
  for (const name of names) {
    const file = path.join(folder, name);
    let fd;
    try {
      fd = fs.openSync(file, fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW);
    } catch (error) {
      const why = error.code === "ELOOP" ? "is a symbolic link, not a file of the page" : `cannot be read (${error.code})`;
      throw new FolderError(`${file} ${why}`);
    }
    try {
      const stat = fs.fstatSync(fd);
      if (!stat.isFile()) throw new FolderError(`${file} is not a file`);
      const bytes = fs.readFileSync(fd);
      files.set(`/${name}`, {
        bytes,
        type: mime.contentType(path.extname(name)) || "application/octet-stream",
        etag: `"${crypto.createHash("sha256").update(bytes).digest("hex").slice(0, 27)}"`,
        modified: stat.mtime.toUTCString(),
      });
    } finally {
      fs.closeSync(fd);
    }
  }
  files.set("/", files.get("/index.html"));
  return files;
}

// Answers a GET or HEAD of `file` (one of readPage's): whole, as a byte range
// of it when one is asked for (and, with If-Range, the file is still the one
// named), or 304 when the browser's copy is still fresh.
function answer(request, response, file) {
  const headers = {
    "Content-Type": file.type,
    "Cache-Control": "no-store",
    ETag: file.etag,
    "Last-Modified": file.modified,
    "Accept-Ranges": "bytes",
  };
  if (fresh(request.headers, { etag: file.etag, "last-modified": file.modified })) {
    response.writeHead(304, headers);
    return response.end();
  }
  let status = 200;
  let body = file.bytes;
  const ifRange = request.headers["if-range"];
  const rangeStillHolds = !ifRange || ifRange === file.etag || ifRange === file.modified;
  if (request.headers.range && rangeStillHolds) {
    const ranges = parseRange(file.bytes.length, request.headers.range, { combine: true });
    if (ranges === -1) return refuse(response, 416, { "Content-Range": `bytes */${file.bytes.length}` });
    // A malformed header (-2) is ignored, and several ranges are answered with the whole file.
    if (Array.isArray(ranges) && ranges.type === "bytes" && ranges.length === 1) {
      const [{ start, end }] = ranges;
      status = 206;
      body = file.bytes.subarray(start, end + 1);
      headers["Content-Range"] = `bytes ${start}-${end}/${file.bytes.length}`;
    }
  }
  headers["Content-Length"] = body.length;
  response.writeHead(status, headers);
  response.end(request.method === "HEAD" ? undefined : body);
}

// Resolves to an http.Server for the page in `folder` on `host` (127.0.0.1
// unless given) at `port` (0: a free one); rejects with a FolderError when
// the folder does not hold the page's files.
function startServer(folder, port, host = LOOPBACK) {
  let files;
  try {
    files = readPage(fs.realpathSync(path.resolve(folder)));
  } catch (error) {
    return Promise.reject(error instanceof FolderError ? error : new FolderError(error.message));
  }
  const server = http.createServer((request, response) => {
    if (request.method !== "GET" && request.method !== "HEAD") {
      return refuse(response, 405, { Allow: "GET, HEAD" });
    }
    // A request for a full URL names its path after the host.
    let pathname = request.url.split(/[?#]/)[0];
    if (!pathname.startsWith("/")) {
      try {
        pathname = new URL(request.url).pathname;
      } catch {
        return refuse(response, 400);
      }
    }
    let decoded;
    try {
      decoded = decodeURIComponent(pathname);
    } catch {
      return refuse(response, 400);
    }
    if (decoded.includes("\0")) return refuse(response, 400);
    const file = files.get(decoded);
    if (!file) return refuse(response, 404);
    answer(request, response, file);
  });
  // Requests that Node's parser refuses (an unknown method, a request line or
  // headers over its limit, a request cut off) never reach the handler above:
  // they get a 400 here while the socket can still take one.
  server.on("clientError", (error, socket) => {
    if (socket.writable && !socket.destroyed) {
      socket.end("HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 12\r\n\r\nBad Request\n");
    } else {
      socket.destroy();
    }
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

// True for an IPv6 link-local address (fe80::/10): one that is listened on
// only with its interface's scope (fe80::1%eth0), which no browser takes in a URL.
function isLinkLocal(address) {
  return net.isIPv6(address) && /^fe[89ab]/i.test(address);
}

// The addresses of this machine's network interfaces that are not loopback
// nor link-local, each with its interface's name. Node 18.0 to 18.3 name the
// family 4 or 6.
function networkAddresses() {
  return Object.entries(os.networkInterfaces()).flatMap(([name, addresses]) =>
    addresses
      .filter((address) => !address.internal && !isLinkLocal(address.address))
      .map((address) => ({ name, address: address.address, ipv4: address.family === "IPv4" || address.family === 4 })),
  );
}

// The interfaces that hold a default IPv4 route, from Linux's route table
// (none where it cannot be read).
function defaultRouteInterfaces() {
  let table;
  try {
    table = fs.readFileSync("/proc/net/route", "utf8");
  } catch {
    return [];
  }
  // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...; a
  // default route has destination and mask 0.
  return table
    .split("\n")
    .slice(1)
    .map((line) => line.trim().split(/\s+/))
    .filter((fields) => fields[1] === "00000000" && fields[7] === "00000000")
    .map((fields) => fields[0]);
}

// The address that a phone on this machine's network reaches it at: the IPv4
// address of the interface of the default route, else the first IPv4 address
// that is not loopback; undefined when there is none.
function networkAddress() {
  const addresses = networkAddresses().filter((address) => address.ipv4);
  const routed = defaultRouteInterfaces();
  return (addresses.find((address) => routed.includes(address.name)) || addresses[0])?.address;
}

// The page's URL at `host` and `port`.
function pageUrl(host, port) {
  return `http://${net.isIPv6(host) ? `[${host}]` : host}:${port}/`;
}

// `url` as a QR code for a terminal: two modules a character, light
// characters on a dark background, with the quiet zone of four modules that
// a reader looks for around it.
function qrCode(url) {
  const code = qrcode(0, "M");
  code.addData(url);
  code.make();
  return code.createASCII(1, 4);
}

// The command line after FOLDER: [PORT] [--lan [ADDRESS]], as
// { port, lan, address }, or an error's sentence.
function parseOptions(options) {
  const result = { port: 0, lan: false, address: undefined };
  let rest = options;
  if (rest.length > 0 && rest[0] !== "--lan") {
    result.port = Number(rest[0]);
    if (!/^[0-9]+$/.test(rest[0]) || result.port > 65535) return `PORT must be a number from 0 to 65535, not '${rest[0]}'`;
    rest = rest.slice(1);
  }
  if (rest.length > 0) {
    if (rest[0] !== "--lan" || rest.length > 2) return `unknown options: ${rest.join(" ")}`;
    result.lan = true;
    result.address = rest[1];
  }
  return result;
}

function main() {
  const usage = "usage: node serve.js FOLDER [PORT] [--lan [ADDRESS]]: FOLDER must hold the built page";
  const [folder, ...rest] = process.argv.slice(2);
  if (!folder || !fs.existsSync(path.join(folder, "index.html"))) {
    console.error(usage);
    process.exit(2);
  }
  const options = parseOptions(rest);
  if (typeof options === "string") {
    console.error(`${options}; ${usage}`);
    process.exit(2);
  }
  let host = LOOPBACK;
  if (options.lan) {
    const own = networkAddresses().map((address) => address.address);
    host = options.address ?? networkAddress();
    if (!host) {
      console.error("this machine has no network address other than loopback: is it on a network?");
      process.exit(1);
    }
    if (isLinkLocal(host)) {
      console.error(
        `'${host}' is a link-local address, which a browser cannot open; name another of this machine's addresses (those are: ${
          own.join(", ") || "none"
        })`,
      );
      process.exit(2);
    }
    if (!own.includes(host)) {
      console.error(
        `'${host}' is not an address of this machine's network interfaces other than loopback (those are: ${
          own.join(", ") || "none"
        })`,
      );
      process.exit(2);
    }
  }
  startServer(folder, options.port, host).then(
    (server) => {
      const url = pageUrl(host, server.address().port);
      if (options.lan) {
        console.log(
          [
            `The game is at ${url} on this machine's network.`,
            "Anyone on that network can load the page while the server runs.",
            "Open the address on a phone on the same network, or point its camera at this code:",
            qrCode(url),
            "Ctrl+C stops the server.",
          ].join("\n"),
        );
      } else {
        console.log(`The game is at ${url} (Ctrl+C stops the server)`);
      }
    },
    (error) => {
      if (error instanceof FolderError) {
        console.error(`${error.message}; build it with scripts/web`);
        process.exit(2);
      }
      console.error(
        error.code === "EADDRINUSE"
          ? `port ${options.port} is in use; name another or none`
          : `could not serve: ${error.message}`,
      );
      process.exit(1);
    },
  );
}

if (require.main === module) main();

module.exports = { startServer };
