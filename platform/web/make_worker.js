// Writes the page's service worker: node make_worker.js FOLDER writes
// FOLDER/service-worker.js from service-worker.js beside this script, for the
// page's files that platform/web/files.txt lists (the worker aside), as they
// are in FOLDER. The cache's version is named by their names and content, so
// any change to a file gives a new worker, which the browser installs.
"use strict";

const crypto = require("crypto");
const fs = require("fs");
const path = require("path");

const WORKER = "service-worker.js";

function main() {
  const [folder] = process.argv.slice(2);
  if (!folder || process.argv.length !== 3) {
    console.error("usage: node make_worker.js FOLDER");
    process.exit(2);
  }
  const names = fs
    .readFileSync(path.join(__dirname, "files.txt"), "utf8")
    .split("\n")
    .filter((line) => line && !line.startsWith("#") && line !== WORKER);
  const whole = crypto.createHash("sha256");
  const files = [];
  for (const name of names) {
    let bytes;
    try {
      bytes = fs.readFileSync(path.join(folder, name));
    } catch (error) {
      console.error(`make_worker.js: cannot read ${name} in ${folder}: ${error.message}`);
      process.exit(1);
    }
    const sha256 = crypto.createHash("sha256").update(bytes).digest("hex");
    whole.update(`${name}\0${sha256}\0`);
    files.push({ name, sha256 });
  }
  const lines = [
    "// Written by platform/web/make_worker.js from platform/web/service-worker.js.",
    `const VERSION = "${whole.digest("hex").slice(0, 16)}";`,
    `const FILES = ${JSON.stringify(files)};`,
    "",
  ];
  // The generated lines go after the template's "use strict", which must come first to count.
  const template = fs.readFileSync(path.join(__dirname, WORKER), "utf8");
  const strict = '"use strict";\n';
  const at = template.indexOf(strict);
  if (at < 0) {
    console.error(`make_worker.js: ${WORKER} has no line ${strict.trim()}`);
    process.exit(1);
  }
  const cut = at + strict.length;
  fs.writeFileSync(path.join(folder, WORKER), template.slice(0, cut) + lines.join("\n") + template.slice(cut));
}

main();
