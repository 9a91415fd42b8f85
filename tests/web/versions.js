// Prints each browser engine's version as the browser itself reports it, one
// "ENGINE VERSION" line each, for docs/testing.md (scripts/browser-versions
// writes them there). Needs the same NODE_PATH and X display as the tests.
"use strict";

const { ENGINES, launch } = require("./drivers.js");

async function main() {
  for (const engine of ENGINES) {
    const browser = await launch(engine, { webgl: true });
    try {
      console.log(`${engine} ${await browser.version()}`);
    } finally {
      await browser.close();
    }
  }
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(error.message);
    process.exit(1);
  },
);
