// Reading the game's canvas, as the desktop window tests read its window: where
// the player is, which visible cells hold a tree, how far the world moved
// between two frames, and the status text. Screenshots are { width, height,
// pixels } with 3 bytes (r, g, b) a pixel.
"use strict";

const CELL_PIXELS = 32; // one 16-pixel cell at zoom 2
// Canvas pixels (half-open) of the top-left area that the counter and the status line use.
const TEXT_RIGHT = 720;
const TEXT_BOTTOM = 50;
const STATUS_TOP = 25;

const BACKGROUND = [0, 0, 0];
const PLAYER_BLUE = [0, 82, 172];
const TREE_GREEN = [0, 117, 44];
const STATUS_RED = [230, 41, 55];
const FPS_COLOURS = [[0, 158, 47], [255, 161, 0], [230, 41, 55]];

function at(shot, x, y) {
  const i = (y * shot.width + x) * 3;
  return [shot.pixels[i], shot.pixels[i + 1], shot.pixels[i + 2]];
}

const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
// The player's and the trees' tints over the sheet's white and greys.
const isPlayerShade = (c) => c[0] === 0 && c[2] > 0 && c[2] > c[1];
const isTreeShade = (c) => c[0] === 0 && c[1] > 0 && c[1] > c[2];
// The frame counter's colours, from a good rate to a poor one.
const isCounterColour = (c) => FPS_COLOURS.some((f) => same(c, f));

function anyPixel(shot, box, test) {
  for (let y = box.top; y < box.bottom; y++) {
    for (let x = box.left; x < box.right; x++) if (test(at(shot, x, y))) return true;
  }
  return false;
}

function playerBox(shot) {
  const box = { left: shot.width, top: shot.height, right: 0, bottom: 0 };
  for (let y = 0; y < shot.height; y++) {
    for (let x = 0; x < shot.width; x++) {
      if (!isPlayerShade(at(shot, x, y))) continue;
      box.left = Math.min(box.left, x);
      box.top = Math.min(box.top, y);
      box.right = Math.max(box.right, x + 1);
      box.bottom = Math.max(box.bottom, y + 1);
    }
  }
  return box.left < box.right ? box : null;
}

// Canvas pixels of the cell `dx`, `dy` cells from the player's, for a player drawn centred.
function cellBox(shot, dx, dy) {
  const left = shot.width / 2 - CELL_PIXELS / 2 + dx * CELL_PIXELS;
  const top = shot.height / 2 - CELL_PIXELS / 2 + dy * CELL_PIXELS;
  return { left, top, right: left + CELL_PIXELS, bottom: top + CELL_PIXELS };
}

function showsPlayerCentred(shot) {
  const box = playerBox(shot);
  const cell = cellBox(shot, 0, 0);
  return !!box && box.left >= cell.left && box.right <= cell.right && box.top >= cell.top && box.bottom <= cell.bottom;
}

function showsFpsCounter(shot) {
  return anyPixel(shot, { left: 5, top: 5, right: 120, bottom: STATUS_TOP }, isCounterColour);
}

// Which cells around the player hold a tree (1) or not (0), for the cells that
// lie wholly in the canvas and clear of the text and the player; -1 elsewhere.
function treeMap(shot) {
  const centre = cellBox(shot, 0, 0);
  const map = {
    minDx: -Math.floor(centre.left / CELL_PIXELS),
    maxDx: Math.floor((shot.width - centre.right) / CELL_PIXELS),
    minDy: -Math.floor(centre.top / CELL_PIXELS),
    maxDy: Math.floor((shot.height - centre.bottom) / CELL_PIXELS),
    state: [],
  };
  map.at = (dx, dy) => {
    if (dx < map.minDx || dx > map.maxDx || dy < map.minDy || dy > map.maxDy) return -1;
    return map.state[(dy - map.minDy) * (map.maxDx - map.minDx + 1) + (dx - map.minDx)];
  };
  for (let dy = map.minDy; dy <= map.maxDy; dy++) {
    for (let dx = map.minDx; dx <= map.maxDx; dx++) {
      const box = cellBox(shot, dx, dy);
      const underText = box.left < TEXT_RIGHT && box.top < TEXT_BOTTOM;
      if ((dx === 0 && dy === 0) || underText) map.state.push(-1);
      else map.state.push(anyPixel(shot, box, isTreeShade) ? 1 : 0);
    }
  }
  return map;
}

// True when the world moved by (moveX, moveY) cells between the two maps: every
// cell seen in both agrees under that shift, with at least one tree compared.
function shiftFits(before, after, moveX, moveY) {
  let trees = 0;
  for (let dy = after.minDy; dy <= after.maxDy; dy++) {
    for (let dx = after.minDx; dx <= after.maxDx; dx++) {
      const now = after.at(dx, dy);
      const then = before.at(dx + moveX, dy + moveY);
      if (now < 0 || then < 0) continue;
      if (now !== then) return false;
      trees += now;
    }
  }
  return trees > 0;
}

// The index in `moves` ([moveX, moveY] cells the player may have moved) of the
// one shift that fits the two maps; null when none or several fit.
function onlyShift(before, after, moves) {
  let found = null;
  for (let i = 0; i < moves.length; i++) {
    if (!shiftFits(before, after, moves[i][0], moves[i][1])) continue;
    if (found !== null) return null;
    found = i;
  }
  return found;
}

// The number of cells, 0 to `most`, by which the player moved along (stepX,
// stepY) between the two maps, or null when no number or several fit.
function playerShift(before, after, stepX, stepY, most) {
  const moves = Array.from({ length: most + 1 }, (_, n) => [n * stepX, n * stepY]);
  return onlyShift(before, after, moves);
}

// True when the two frames agree everywhere but the counter's band, whose
// number changes with the machine's load while the world stands still.
function sameBesideCounter(a, b) {
  if (a.width !== b.width || a.height !== b.height) return false;
  const rowBytes = a.width * 3;
  for (let y = 0; y < a.height; y++) {
    const start = y * rowBytes + (y < STATUS_TOP ? TEXT_RIGHT * 3 : 0);
    const end = (y + 1) * rowBytes;
    if (a.pixels.compare(b.pixels, start, end, start, end) !== 0) return false;
  }
  return true;
}

// True when the status-line band shows exactly the red pixels of `reference`.
function statusTextMatches(shot, reference) {
  if (shot.width !== reference.width || shot.height !== reference.height) return false;
  let red = 0;
  for (let y = STATUS_TOP; y < TEXT_BOTTOM; y++) {
    for (let x = 0; x < shot.width; x++) {
      const expected = same(at(reference, x, y), STATUS_RED);
      if (same(at(shot, x, y), STATUS_RED) !== expected) return false;
      red += expected;
    }
  }
  return red > 0;
}

module.exports = {
  CELL_PIXELS,
  TEXT_RIGHT,
  TEXT_BOTTOM,
  STATUS_TOP,
  BACKGROUND,
  PLAYER_BLUE,
  TREE_GREEN,
  STATUS_RED,
  at,
  same,
  isPlayerShade,
  isTreeShade,
  isCounterColour,
  anyPixel,
  playerBox,
  cellBox,
  showsPlayerCentred,
  showsFpsCounter,
  treeMap,
  onlyShift,
  playerShift,
  sameBesideCounter,
  statusTextMatches,
};
