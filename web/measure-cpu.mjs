// How much processor time headless Chromium spends running the page: each
// build of the page (a web/dist folder) is served and opened in a fresh
// browser of its own, and after a warm-up the utime + stime of the browser
// and all its child processes (renderer, GPU and utility processes) is read
// from /proc over a fixed time, as a percentage of one core. Several builds
// take turns, round after round, so that they share the machine's moods.
//
//   node web/measure-cpu.mjs [--seconds N] [--warm-up N] [--rounds N] DIST [DIST ...]
//
// Prints one line per measurement and the median of each build's rounds.
import { readFileSync, readdirSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { resolve } from "node:path";

import { chromium } from "playwright-core";

import { launchOptions } from "./chromium.mjs";
import { serve } from "./serve.mjs";

const options = { seconds: 10, "warm-up": 2, rounds: 2 };
const dists = [];
const args = process.argv.slice(2);
for (let i = 0; i < args.length; ++i) {
  const name = args[i].replace(/^--/, "");
  if (args[i].startsWith("--") && name in options && i + 1 < args.length) options[name] = Number(args[++i]);
  else if (!args[i].startsWith("--")) dists.push(resolve(args[i]));
  else {
    console.error("usage: measure-cpu.mjs [--seconds N] [--warm-up N] [--rounds N] DIST [DIST ...]");
    process.exit(2);
  }
}
if (dists.length === 0) {
  console.error("usage: measure-cpu.mjs [--seconds N] [--warm-up N] [--rounds N] DIST [DIST ...]");
  process.exit(2);
}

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

async function measure(dist) {
  const { server, url } = await serve(dist);
  const browserServer = await chromium.launchServer(chromiumOptions);
  try {
    const browser = await chromium.connect(browserServer.wsEndpoint());
    const page = await browser.newPage({ viewport: { width: 1000, height: 600 }, deviceScaleFactor: 2 });
    await page.goto(url);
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
    await browser.close();
    return { cpu: (100 * ticks) / ticksPerSecond / seconds, rate: frames / seconds };
  } finally {
    await browserServer.close();
    server.close();
  }
}

const results = dists.map(() => []);
for (let round = 1; round <= options.rounds; ++round) {
  for (const [k, dist] of dists.entries()) {
    const { cpu, rate } = await measure(dist);
    results[k].push(cpu);
    console.log(`round ${round}  ${dist}: ${cpu.toFixed(1)} % of one core, ${rate.toFixed(2)} frames a second`);
  }
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
for (const [k, dist] of dists.entries()) {
  console.log(`median ${dist}: ${median(results[k]).toFixed(1)} % of one core over ${options.seconds} s`);
}
