// How much processor time headless Chromium spends running the page: each
// build of the page (a web/dist folder) is served and opened in a fresh
// browser of its own, and after a warm-up the utime + stime of the browser
// and all its child processes (renderer, GPU and utility processes) is read
// from /proc over a fixed time, as a percentage of one core. Several builds
// take turns, round after round, every other round in the reverse order,
// so that they share the machine's moods.
//
//   node web/measure-cpu.mjs [--seconds N] [--warm-up N] [--rounds N]
//        [--sizes WxH,...] [--ratios R,...] [--shots DIR] DIST|floor [DIST|floor ...]
//
// `floor` is what any page showing a 320 x 200 screen costs the browser: a
// 320 x 200 canvas in the same box as the first DIST's screen, enlarged by
// CSS with sharp pixels, and one putImageData a frame. Each build is
// measured at every window size (CSS pixels) and device pixel ratio; with
// --shots DIR a screenshot of each is written there after its measurement.
// Prints one line per measurement, the median of each build's rounds and,
// where the floor was measured, each build's median ratio to the floor
// (round by round, so that both sides of a ratio shared the machine).
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { tmpdir } from "node:os";
import { basename, dirname, join, resolve } from "node:path";

import { chromium } from "playwright-core";

import { launchOptions } from "./chromium.mjs";
import { serve } from "./serve.mjs";

const usage = "usage: measure-cpu.mjs [--seconds N] [--warm-up N] [--rounds N] [--sizes WxH,...] " +
              "[--ratios R,...] [--shots DIR] DIST|floor [DIST|floor ...]";
const options = { seconds: 10, "warm-up": 2, rounds: 2, sizes: "1000x600", ratios: "2", shots: "" };
const dists = [];
const args = process.argv.slice(2);
for (let i = 0; i < args.length; ++i) {
  const name = args[i].replace(/^--/, "");
  if (args[i].startsWith("--") && name in options && i + 1 < args.length) {
    options[name] = typeof options[name] === "number" ? Number(args[++i]) : args[++i];
  } else if (args[i] === "floor") dists.push("floor");
  else if (!args[i].startsWith("--")) dists.push(resolve(args[i]));
  else {
    console.error(usage);
    process.exit(2);
  }
}
const sizes = options.sizes.split(",").map((size) => {
  const [width, height] = size.split("x").map(Number);
  return { width, height };
});
const ratios = options.ratios.split(",").map(Number);
if (dists.length === 0 || sizes.some((s) => !(s.width > 0 && s.height > 0)) || ratios.some((r) => !(r > 0))) {
  console.error(usage);
  process.exit(2);
}

// The floor page: the box comes in the query string, in CSS pixels. Its
// frames are made before the clock starts, so that a frame costs the page
// one putImageData and nothing else.
const floorPage = `<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 100%; overflow: hidden; background: #000; }
body { display: flex; align-items: center; justify-content: center; }
canvas { display: block; image-rendering: pixelated; }
</style></head><body><canvas width="320" height="200"></canvas><script>
"use strict";
const canvas = document.querySelector("canvas");
const box = new URLSearchParams(location.search).get("box").split(",");
canvas.style.width = box[0] + "px";
canvas.style.height = box[1] + "px";
const context = canvas.getContext("2d", { alpha: false });
const frames = [];
for (let f = 0; f < 70; ++f) {
  const image = new ImageData(320, 200);
  const pixels = new Uint32Array(image.data.buffer);
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320; ++x) {
      const v = ((x + f) ^ (y * 3)) & 255;
      pixels[y * 320 + x] = 0xff000000 | v << 16 | (255 - v) << 8 | (v * 7 & 255);
    }
  }
  frames.push(image);
}
let presented = 0;
window.phosphor = { get framesPresented() { return presented; } };
function frame() {
  context.putImageData(frames[presented % frames.length], 0, 0);
  ++presented;
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>
`;
const floorFolder = mkdtempSync(join(tmpdir(), "phosphor-floor-"));
writeFileSync(join(floorFolder, "index.html"), floorPage);
process.on("exit", () => rmSync(floorFolder, { recursive: true, force: true }));

const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());

const chromiumOptions = launchOptions();

// utime + stime, in clock ticks, of a process and all its descendants.
function treeTicks(root) {
  const children = new Map();
  const ticks = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, "latin1");
    } catch {
      continue;  // it ended meanwhile
    }
    // The command name, in parentheses, may hold spaces: count from its end.
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const pid = Number(entry);
    const parent = Number(fields[1]);
    ticks.set(pid, Number(fields[11]) + Number(fields[12]));
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(pid);
  }
  let total = 0;
  const pending = [root];
  while (pending.length) {
    const pid = pending.pop();
    total += ticks.get(pid) ?? 0;
    pending.push(...(children.get(pid) ?? []));
  }
  return total;
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The box, in CSS pixels, in which a build shows the screen at this size:
// the floor takes the same.
async function screenBox(dist, size, ratio) {
  const { server, url } = await serve(dist);
  const browser = await chromium.launch(chromiumOptions);
  try {
    const page = await browser.newPage({ viewport: size, deviceScaleFactor: ratio });
    await page.goto(url);
    await page.waitForFunction(() => window.phosphor.framesPresented > 0);
    return await page.evaluate(() => {
      const { width, height } = document.getElementById("view").getBoundingClientRect();
      return { width, height };
    });
  } finally {
    await browser.close();
    server.close();
  }
}

async function measure(dist, size, ratio, box, shot) {
  const { server, url } = await serve(dist === "floor" ? floorFolder : dist);
  const browserServer = await chromium.launchServer(chromiumOptions);
  try {
    const browser = await chromium.connect(browserServer.wsEndpoint());
    const page = await browser.newPage({ viewport: size, deviceScaleFactor: ratio });
    await page.goto(dist === "floor" ? `${url}?box=${box.width},${box.height}` : url);
    await page.waitForFunction(() => window.phosphor.framesPresented > 0);
    await sleep(options["warm-up"] * 1000);
    const pid = browserServer.process().pid;
    const firstFrame = await page.evaluate(() => window.phosphor.framesPresented);
    const firstTicks = treeTicks(pid);
    const start = performance.now();
    await sleep(options.seconds * 1000);
    const ticks = treeTicks(pid) - firstTicks;
    const seconds = (performance.now() - start) / 1000;
    const frames = (await page.evaluate(() => window.phosphor.framesPresented)) - firstFrame;
    if (shot) writeFileSync(shot, await page.screenshot());
    await browser.close();
    return { cpu: (100 * ticks) / ticksPerSecond / seconds, rate: frames / seconds };
  } finally {
    await browserServer.close();
    server.close();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const label = (dist) => (dist === "floor" ? "floor" : dist);
if (options.shots) mkdirSync(options.shots, { recursive: true });
const firstBuild = dists.find((dist) => dist !== "floor");
const floor = dists.indexOf("floor");

for (const size of sizes) {
  for (const ratio of ratios) {
    const where = `${size.width}x${size.height}@${ratio}`;
    const box = firstBuild ? await screenBox(firstBuild, size, ratio)
                           : { width: Math.min(size.width, size.height * 4 / 3), height: Math.min(size.height, size.width * 3 / 4) };
    const results = dists.map(() => []);
    for (let round = 1; round <= options.rounds; ++round) {
      // Every other round takes the builds in the reverse order, so that
      // none is always the one measured first, or just after another.
      const order = [...dists.entries()];
      if (round % 2 === 0) order.reverse();
      for (const [k, dist] of order) {
        const shot = options.shots && round === 1
          ? join(options.shots, `${dist === "floor" ? "floor" : basename(dirname(dist)) + "-" + basename(dist)}-${where}.png`) : "";
        const { cpu, rate } = await measure(dist, size, ratio, box, shot);
        results[k].push(cpu);
        console.log(`${where} round ${round}  ${label(dist)}: ${cpu.toFixed(1)} % of one core, ${rate.toFixed(2)} frames a second`);
      }
    }
    for (const [k, dist] of dists.entries()) {
      let line = `${where} median ${label(dist)}: ${median(results[k]).toFixed(1)} % of one core over ${options.seconds} s`;
      if (floor >= 0 && k !== floor) {
        const paired = results[k].map((cpu, round) => cpu / results[floor][round]);
        line += `, ${median(paired).toFixed(2)} times the floor`;
      }
      console.log(line);
    }
  }
}
