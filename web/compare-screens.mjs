// Two builds of the page (web/dist folders) showing the same frame, side by
// side: each is halted about frame N, the screen's box is taken as a
// screenshot, and the two are compared pixel by pixel. The page's clock
// moves only as the intro is woken, and never past frame N's time (N frames
// at 70 a second): a build whose intro sleeps on timers moves it as each
// timer fires, by its delay, and no timer fires that would take it past;
// in a build whose intro the paints wake, each paint moves it on by a 60th
// of a second while the intro runs. The intro sleeps for good at the same
// frame in both builds however busy the machine is, where a halt on the
// frame the page shows stops each build wherever its drawing lagged.
// Where a source pixel is wider than a device pixel, its inside (a pixel
// whose 3 x 3 neighbourhood in the first build's screenshot is one colour)
// must be the same in both; the seams between source pixels may be blended
// differently.
//
//   node web/compare-screens.mjs [--frame N] [--sizes WxH@R,...] [--shots DIR] FIRST SECOND
//
// Prints, for each size, the frame shown, the share of equal pixels, the
// insides that differ (the first by x and y) and how far apart the rest are.
import { mkdirSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";

import { chromium } from "playwright-core";

import { launchOptions, screenshotPixels } from "./chromium.mjs";
import { serve } from "./serve.mjs";

const usage = "usage: compare-screens.mjs [--frame N] [--sizes WxH@R,...] [--shots DIR] FIRST SECOND";
const options = { frame: 150, sizes: "960x720@1,1280x800@1", shots: "" };
const dists = [];
const args = process.argv.slice(2);
for (let i = 0; i < args.length; ++i) {
  const name = args[i].replace(/^--/, "");
  if (args[i].startsWith("--") && name in options && i + 1 < args.length) options[name] = args[++i];
  else if (!args[i].startsWith("--")) dists.push(resolve(args[i]));
  else dists.length = 3;
}
if (dists.length !== 2 || !(Number(options.frame) > 0)) {
  console.error(usage);
  process.exit(2);
}
if (options.shots) mkdirSync(options.shots, { recursive: true });

const browser = await chromium.launch(launchOptions());

// The build's screen at this size, halted about `frame`: the frame shown and
// the box's device pixels, as RGBA.
async function halted(dist, size, frame) {
  const { server, url } = await serve(dist);
  const page = await browser.newPage({ viewport: { width: size.width, height: size.height }, deviceScaleFactor: size.ratio });
  try {
    await page.addInitScript((last) => {
      const wait = window.setTimeout;
      const paint = window.requestAnimationFrame;
      const end = (last * 1000) / 70;
      let clock = 0;
      let timers = false;
      performance.now = () => clock;
      window.setTimeout = (call, ms, ...rest) => {
        const delay = Math.max(Number(ms) || 0, 1);
        timers = true;
        return clock + delay > end ? 0 : wait(() => { clock += delay; call(...rest); }, ms);
      };
      window.requestAnimationFrame = (call) => paint((time) => {
        if (!timers && window.phosphor?.running) clock = Math.min(clock + 1000 / 60, end);
        call(time);
      });
    }, frame);
    await page.goto(url);
    await page.waitForFunction((last) => window.phosphor.framesPresented >= last, frame);
    await page.waitForTimeout(500);
    const shown = await page.evaluate(() => window.phosphor.framesPresented);
    const box = await page.evaluate(() => {
      const { x, y, width, height } = document.getElementById("view").getBoundingClientRect();
      return { x, y, width, height };
    });
    return { shown, ...(await screenshotPixels(page, box)) };
  } finally {
    await page.close();
    server.close();
  }
}

function compare(first, second) {
  const width = first.width, height = first.rgba.length / 4 / width;
  const same = (a, b, i, j) => a[i] === b[j] && a[i + 1] === b[j + 1] && a[i + 2] === b[j + 2];
  let equal = 0, insides = 0, differing = 0, farthest = 0, firstDifference = "";
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const i = 4 * (y * width + x);
      if (same(first.rgba, second.rgba, i, i)) ++equal;
      let inside = x > 0 && y > 0 && x + 1 < width && y + 1 < height;
      for (let dy = -1; inside && dy <= 1; ++dy)
        for (let dx = -1; inside && dx <= 1; ++dx) inside = same(first.rgba, first.rgba, i, i + 4 * (dy * width + dx));
      if (inside) {
        ++insides;
        if (!same(first.rgba, second.rgba, i, i) && differing++ === 0) firstDifference = `, the first at x ${x}, y ${y}`;
      } else {
        for (let c = 0; c < 3; ++c) farthest = Math.max(farthest, Math.abs(first.rgba[i + c] - second.rgba[i + c]));
      }
    }
  }
  return `${width} x ${height} device pixels, ${((100 * equal) / (width * height)).toFixed(2)} % equal; ` +
         `${differing} of ${insides} insides differ${firstDifference}; elsewhere at most ${farthest} apart`;
}

for (const text of options.sizes.split(",")) {
  const [, w, h, r] = text.match(/^(\d+)x(\d+)@([\d.]+)$/) ?? [];
  const size = { width: Number(w), height: Number(h), ratio: Number(r) };
  const first = await halted(dists[0], size, Number(options.frame));
  const second = await halted(dists[1], size, Number(options.frame));
  if (options.shots) {
    writeFileSync(`${options.shots}/first-${text}.png`, first.png);
    writeFileSync(`${options.shots}/second-${text}.png`, second.png);
  }
  if (first.shown !== second.shown || first.width !== second.width || first.rgba.length !== second.rgba.length) {
    console.log(`${text}: frames ${first.shown} and ${second.shown}, ${first.width} and ${second.width} pixels wide: not comparable`);
    continue;
  }
  console.log(`${text}: frame ${first.shown}: ${compare(first, second)}`);
}
await browser.close();
