// The server of `scripts/web --serve`: `node serve.js FOLDER [PORT]` serves the
// built page in FOLDER on 127.0.0.1 (on a free port when PORT is 0 or absent),
// prints its address and serves until stopped. Any page in the player's
// browser can send requests to 127.0.0.1, so every request gets an answer and
// none stops the server: the files are served by `send` (the file serving of
// Express), which refuses malformed and escaping paths, and what it refuses is
// answered here as 400 or 404.
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");
const send = require("send");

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

// Resolves to an http.Server for `folder` on 127.0.0.1 at `port` (0: a free one).
function startServer(folder, port) {
  const root = path.resolve(folder);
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
    send(request, pathname, { root, index: ["index.html"], dotfiles: "deny", cacheControl: false })
      .on("error", (error) => refuse(response, statusOf(error)))
      .on("directory", () => refuse(response, 404))
      .on("headers", (res) => res.setHeader("Cache-Control", "no-store"))
      .pipe(response);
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
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

function main() {
  const [folder, portText = "0"] = process.argv.slice(2);
  if (!folder || !fs.existsSync(path.join(folder, "index.html"))) {
    console.error("usage: node serve.js FOLDER [PORT]: FOLDER must hold index.html");
    process.exit(2);
  }
  const port = Number(portText);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`PORT must be a number from 0 to 65535, not '${portText}'`);
    process.exit(2);
  }
  startServer(folder, port).then(
    (server) => {
      console.log(`The game is at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops the server)`);
    },
    (error) => {
      console.error(
        error.code === "EADDRINUSE" ? `port ${port} is in use; name another or none` : `could not serve: ${error.message}`,
      );
      process.exit(1);
    },
  );
}

if (require.main === module) main();

module.exports = { startServer };
