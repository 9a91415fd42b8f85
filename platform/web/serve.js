// The server of `scripts/web --serve`: `node serve.js FOLDER [PORT] [--lan
// [ADDRESS]]` serves the built page in FOLDER on 127.0.0.1 (on a free port when
// PORT is 0 or absent), prints its address and serves until stopped. With
// --lan it listens on this machine's address on its network instead (ADDRESS,
// or the address of the interface that holds the default route), so that a
// phone on the same network can load the page, and prints that address as a
// QR code too. Any page in the player's browser can send requests to
// 127.0.0.1, and with --lan anyone on the network can, so every request gets
// an answer and none stops the server: the files are served by `send` (the
// file serving of Express), which refuses malformed and escaping paths, and
// what it refuses is answered here as 400 or 404. `send` follows symlinks, so
// a file is served only when its real path, every link resolved, lies inside
// the folder: a link in the folder to a file or a folder outside it is not
// found (404), and nothing outside the folder is ever sent. --lan offers only
// addresses that it can listen on and that a browser can open: not IPv6's
// link-local ones (fe80::), which need an interface's scope that a URL cannot
// carry.
"use strict";

const fs = require("fs");
const http = require("http");
const net = require("net");
const os = require("os");
const path = require("path");
const qrcode = require("qrcode-generator");
const send = require("send");

const LOOPBACK = "127.0.0.1";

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

// `send`'s refusals as this server answers them: a path that would leave the
// folder (403 there) is simply not found here, and so is every file error.
function statusOf(error) {
  const status = error.status || error.statusCode || 500;
  if (status === 400 || status === 412 || status === 416) return status;
  return status >= 500 ? 500 : 404;
}

// Resolves to whether the file that `send` serves for `pathname` (a request's
// path, still percent-encoded) lies inside `realRoot`, every symlink on its
// way resolved. A path that does not decode or names nothing is left to
// `send`, which refuses it.
async function insideFolder(root, realRoot, pathname) {
  let decoded;
  try {
    decoded = decodeURIComponent(pathname);
  } catch {
    return true;
  }
  const file = path.join(root, decoded, decoded.endsWith("/") ? "index.html" : "");
  let real;
  try {
    real = await fs.promises.realpath(file);
  } catch {
    return true;
  }
  const relative = path.relative(realRoot, real);
  return !relative.startsWith("..") && !path.isAbsolute(relative);
}

// Resolves to an http.Server for `folder` on `host` (127.0.0.1 unless given)
// at `port` (0: a free one).
function startServer(folder, port, host = LOOPBACK) {
  const root = path.resolve(folder);
  const realRoot = fs.realpathSync(root);
  const server = http.createServer((request, response) => {
    if (request.method !== "GET" && request.method !== "HEAD") {
      return refuse(response, 405, { Allow: "GET, HEAD" });
    }
    // The path as sent, still percent-encoded: `send` decodes it and refuses
    // what does not decode. A request for a full URL names its path after the host.
    let pathname = request.url.split(/[?#]/)[0];
    if (!pathname.startsWith("/")) {
      try {
        pathname = new URL(request.url).pathname;
      } catch {
        return refuse(response, 400);
      }
    }
    insideFolder(root, realRoot, pathname).then((inside) => {
      if (!inside) return refuse(response, 404);
      send(request, pathname, { root, index: ["index.html"], dotfiles: "deny", cacheControl: false })
        .on("error", (error) => refuse(response, statusOf(error)))
        .on("directory", () => refuse(response, 404))
        .on("headers", (res) => res.setHeader("Cache-Control", "no-store"))
        .pipe(response);
    });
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
  const usage = "usage: node serve.js FOLDER [PORT] [--lan [ADDRESS]]: FOLDER must hold index.html";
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
