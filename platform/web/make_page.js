// Writes the shipped page: node make_page.js BUILD PAGE writes into the
// folder PAGE (made, and empty) the page's files that platform/web/files.txt
// lists, from emcc's build in BUILD. A file whose line has {hash} is named by
// its content, and index.html and the manifest, the files that name the
// others, are written with those names. Last comes service-worker.js, from
// service-worker.js beside this script, with the name and SHA-256 of every
// other file: its version is named by them, so that any change to a file
// gives a new worker, which the browser installs.
//
// The tests read the shipped names through pageFiles(PAGE).
"use strict";

const crypto = require("crypto");
const fs = require("fs");
const path = require("path");

const LIST = path.join(__dirname, "files.txt");
const WORKER = "service-worker.js";
const HASH = "{hash}";
const HASH_DIGITS = 10;
// The files that name the others, by their names in quotes.
const NAMING = ["index.html", "manifest.webmanifest"];
// The module's script tag sits in this template of the page, which finds the
// module's code by the attribute that is written into it here.
const MODULE_TEMPLATE = '<template id="module">';

class PageError extends Error {}

const sha256 = (bytes) => crypto.createHash("sha256").update(bytes).digest("hex");

// The lines of files.txt that are files.
function entries() {
  return fs
    .readFileSync(LIST, "utf8")
    .split("\n")
    .filter((line) => line && !line.startsWith("#"));
}

// The name of an entry's file in emcc's build: the entry without ".{hash}".
const builtName = (entry) => entry.replace(`.${HASH}`, "");

// The shipped names of the page in `folder`, in the list's order: each entry
// with {hash} is the one file of the folder that matches it.
function pageFiles(folder) {
  const present = fs.readdirSync(folder);
  return entries().map((entry) => {
    if (!entry.includes(HASH)) return entry;
    const [before, after] = entry.split(HASH).map((part) => part.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"));
    const pattern = new RegExp(`^${before}[0-9a-f]{${HASH_DIGITS}}${after}$`);
    const found = present.filter((name) => pattern.test(name));
    if (found.length !== 1) throw new PageError(`${folder} holds ${found.length} files named as ${entry}, not one`);
    return found[0];
  });
}

function read(folder, name) {
  try {
    return fs.readFileSync(path.join(folder, name));
  } catch (error) {
    throw new PageError(`cannot read ${name} in ${folder}: ${error.message}`);
  }
}

// Replaces every "BUILT" (in quotes, as an attribute or a JSON string names a
// file) by "SHIPPED" for each renamed file, and the same at the end of an
// absolute address ("https://host/folder/BUILT", as a link preview's picture
// may be given); returns the text and the names it held.
function renamed(text, renames) {
  const named = new Set();
  for (const [built, shipped] of renames) {
    for (const [from, to] of [[`"${built}"`, `"${shipped}"`], [`/${built}"`, `/${shipped}"`]]) {
      if (text.includes(from)) named.add(built);
      text = text.split(from).join(to);
    }
  }
  return { text, named };
}

function writePage(build, page) {
  if (fs.existsSync(page) && fs.readdirSync(page).length > 0) throw new PageError(`${page} is not empty`);
  fs.mkdirSync(page, { recursive: true });
  const list = entries();
  const renames = new Map();
  const contents = new Map();
  for (const entry of list) {
    if (entry === WORKER) continue;
    const bytes = read(build, builtName(entry));
    const shipped = entry.replace(HASH, sha256(bytes).slice(0, HASH_DIGITS));
    if (shipped !== entry) renames.set(builtName(entry), shipped);
    contents.set(entry, { shipped, bytes });
  }
  const named = new Set();
  for (const name of NAMING) {
    const file = contents.get(name);
    if (!file) throw new PageError(`files.txt does not list ${name}`);
    let result = renamed(file.bytes.toString("utf8"), renames);
    if (name === "index.html") {
      // The module's code, which the page fetches itself.
      const wasm = [...renames].find(([built]) => built.endsWith(".wasm"));
      if (wasm && result.text.includes(MODULE_TEMPLATE)) {
        result.text = result.text.replace(MODULE_TEMPLATE, `<template id="module" data-wasm="${wasm[1]}">`);
        result.named.add(wasm[0]);
      }
    }
    result.named.forEach((built) => named.add(built));
    file.bytes = Buffer.from(result.text);
  }
  // A renamed file that nothing names would never be loaded.
  for (const built of renames.keys()) {
    if (!named.has(built)) throw new PageError(`neither ${NAMING.join(" nor ")} names ${built}`);
  }

  const whole = crypto.createHash("sha256");
  const files = [];
  for (const { shipped, bytes } of contents.values()) {
    fs.writeFileSync(path.join(page, shipped), bytes);
    const digest = sha256(bytes);
    whole.update(`${shipped}\0${digest}\0`);
    files.push({ name: shipped, sha256: digest });
  }
  if (list.includes(WORKER)) writeWorker(page, whole.digest("hex").slice(0, 16), files);
}

function writeWorker(page, version, files) {
  const lines = [
    "// Written by platform/web/make_page.js from platform/web/service-worker.js.",
    `const VERSION = "${version}";`,
    `const FILES = ${JSON.stringify(files)};`,
    "",
  ];
  // The generated lines go after the template's "use strict", which must come first to count.
  const template = fs.readFileSync(path.join(__dirname, WORKER), "utf8");
  const strict = '"use strict";\n';
  const at = template.indexOf(strict);
  if (at < 0) throw new PageError(`${WORKER} has no line ${strict.trim()}`);
  const cut = at + strict.length;
  fs.writeFileSync(path.join(page, WORKER), template.slice(0, cut) + lines.join("\n") + template.slice(cut));
}

function main() {
  const [build, page] = process.argv.slice(2);
  if (!build || !page || process.argv.length !== 4) {
    console.error("usage: node make_page.js BUILD PAGE");
    process.exit(2);
  }
  try {
    writePage(build, page);
  } catch (error) {
    if (!(error instanceof PageError)) throw error;
    console.error(`make_page.js: ${error.message}`);
    process.exit(1);
  }
}

if (require.main === module) main();

module.exports = { entries, builtName, pageFiles, writePage };
