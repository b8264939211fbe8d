// The page in a real browser: Debian's chromium, headless, driven by
// playwright-core against the page served on 127.0.0.1.
//   node web/test/page.test.mjs DIST_DIR PHOSPHOR_CAPTURE [ADVERT]
// With ADVERT (a page phosphor-make made, and the advert it was made with),
// only the frames, the pictures and the console are checked, the frames
// against the virtual PC playing that advert.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

import { chromium } from "playwright-core";

import { launchOptions, screenshotPixels } from "../chromium.mjs";
import { serve } from "../serve.mjs";
import { browsersThatWork, serveUncompilable, withoutSimd } from "./browsers-that-cannot.mjs";

const [distArgument, capture, advert] = process.argv.slice(2);
if (!distArgument || !capture) {
  console.error("usage: page.test.mjs DIST_DIR PHOSPHOR_CAPTURE [ADVERT]");
  process.exit(2);
}
const advertArguments = advert ? ["--advert", advert] : [];
// The page's own behaviour is checked on the built page only.
const pageTest = advert ? (name, body) => test(name, { skip: "the frames of a made advert only" }, body) : test;
// What a page made for another board must show.
const madeTest = advert ? test : (name, body) => test(name, { skip: "a made page only" }, body);
const dist = resolve(distArgument);

const width = 320;
const height = 200;
const screenBytes = width * height;
const recordBytes = screenBytes + 768;
const refreshHz = 25175000 / 359200;

// Frames 1 to last as the virtual PC computes them: pixels, then the DAC.
function computedFrames(last) {
  return execFileSync(capture, [...advertArguments, "--frames", `1-${last}`, "--dump", "-", "--quiet"], {
    maxBuffer: (last + 1) * recordBytes,
  });
}

// The 256 colours, 8-bit red, green and blue, that phosphor-capture gives
// frame `frame` in its PNG: the PLTE chunk of frame_NNNNN.png.
function capturedColours(frame) {
  const dir = mkdtempSync(join(tmpdir(), "phosphor-page-test-"));
  try {
    execFileSync(capture, [...advertArguments, "--frames", `${frame}`, "--png", dir, "--quiet"]);
    const png = readFileSync(join(dir, `frame_${String(frame).padStart(5, "0")}.png`));
    for (let at = 8; at + 8 <= png.length;) {
      const length = png.readUInt32BE(at);
      if (png.toString("latin1", at + 4, at + 8) === "PLTE") return png.subarray(at + 8, at + 8 + length);
      at += 12 + length;
    }
    throw new Error(`frame ${frame}'s PNG has no palette`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The canvas must show frame `frame` as the monitor puts it out while the
// program waits for the next retrace: the page only ever runs while the
// intro sleeps in that wait, after the next frame's palette upload, so the
// colours are those of frame + 1.
function assertShowsFrame(screen, frames) {
  const pixels = frames.subarray((screen.frame - 1) * recordBytes, (screen.frame - 1) * recordBytes + screenBytes);
  const colours = capturedColours(screen.frame + 1);
  for (let i = 0; i < screenBytes; ++i) {
    const entry = 3 * pixels[i];
    const want = [colours[entry], colours[entry + 1], colours[entry + 2], 255];
    const got = Array.from(screen.rgba.subarray(4 * i, 4 * i + 4));
    if (want.some((value, c) => value !== got[c])) {
      assert.fail(`frame ${screen.frame} differs first at x ${i % width}, y ${Math.floor(i / width)}: ` +
                  `canvas ${got}, virtual PC ${want} (index ${pixels[i]})`);
    }
  }
}

// Output pixel o of an axis of `length` pixels showing `source` pixels:
// source pixel `first`, blended with the next by weight / 256. The desktop
// player's sharp scaling: the linear filter of the blow-up to the next whole
// multiple, sampled at the centre of each output pixel.
function sharpTaps(source, length) {
  const blownUp = source * Math.max(1, Math.ceil(length / source));
  const per = blownUp / source;
  return Array.from({ length }, (_, o) => {
    const u = Math.min(Math.max(Math.trunc((Math.trunc((2 * o + 1) * blownUp * 256 / length) - 256) / 2), 0),
                       (blownUp - 1) * 256);
    const texel = Math.trunc(u / 256);
    const first = Math.trunc(texel / per);
    const second = Math.trunc(Math.min(texel + 1, blownUp - 1) / per);
    return { first, weight: second === first ? 0 : u % 256 };
  });
}

// A canvas of any other size than the screen's must hold frame `frame`
// sharply scaled: each pixel its taps' blend across, then down, of the
// colours assertShowsFrame takes, channel by channel as
// (a * (256 - w) + b * w) >> 8.
function assertSharplyScaled(screen, frames, canvasWidth, canvasHeight) {
  const pixels = frames.subarray((screen.frame - 1) * recordBytes, (screen.frame - 1) * recordBytes + screenBytes);
  const colours = capturedColours(screen.frame + 1);
  const blend = (a, b, weight) => a.map((value, c) => (value * (256 - weight) + b[c] * weight) >> 8);
  const colour = (x, y) => Array.from(colours.subarray(3 * pixels[y * width + x], 3 * pixels[y * width + x] + 3));
  const across = sharpTaps(width, canvasWidth);
  const down = sharpTaps(height, canvasHeight);
  const row = (y) => across.map(({ first, weight }) =>
    weight ? blend(colour(first, y), colour(first + 1, y), weight) : colour(first, y));
  for (let oy = 0; oy < canvasHeight; ++oy) {
    const { first, weight } = down[oy];
    const upper = row(first);
    const lower = weight ? row(first + 1) : upper;
    for (let ox = 0; ox < canvasWidth; ++ox) {
      const want = [...(weight ? blend(upper[ox], lower[ox], weight) : upper[ox]), 255];
      const got = Array.from(screen.rgba.subarray(4 * (oy * canvasWidth + ox), 4 * (oy * canvasWidth + ox) + 4));
      if (want.some((value, c) => value !== got[c])) {
        assert.fail(`frame ${screen.frame} scaled to ${canvasWidth} x ${canvasHeight} differs first at x ${ox}, ` +
                    `y ${oy}: canvas ${got}, sharp scaling ${want}`);
      }
    }
  }
}

// The frame counter and the canvas's source pixels, read in one go so that
// they belong together.
async function readScreen(page) {
  const { frame, data } = await page.evaluate(() => {
    // The page's canvas is made for drawing, not reading: its picture is
    // read through a canvas of the test's own.
    const canvas = document.getElementById("view");
    const copy = new OffscreenCanvas(canvas.width, canvas.height).getContext("2d", { willReadFrequently: true });
    copy.drawImage(canvas, 0, 0);
    const rgba = copy.getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < rgba.length; i += 0x8000) text += String.fromCharCode(...rgba.subarray(i, i + 0x8000));
    return { frame: window.phosphor.framesPresented, data: btoa(text) };
  });
  return { frame, rgba: new Uint8Array(Buffer.from(data, "base64")) };
}

async function framesOver(page, ms) {
  return page.evaluate(async (ms) => {
    const first = window.phosphor.framesPresented;
    const start = performance.now();
    await new Promise((done) => setTimeout(done, ms));
    return { frames: window.phosphor.framesPresented - first, seconds: (performance.now() - start) / 1000 };
  }, ms);
}

let server;
let browser;
let page;
const complaints = [];

before(async () => {
  server = await serve(dist);
  browser = await chromium.launch(launchOptions(["--allow-file-access-from-files"]));
  page = await browser.newPage({ viewport: { width: 1000, height: 600 }, deviceScaleFactor: 2 });
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warning") complaints.push(`${message.type()}: ${message.text()}`);
  });
  page.on("pageerror", (error) => complaints.push(`uncaught: ${error.message}`));
  await page.goto(server.url);
});

after(async () => {
  await browser?.close();
  server?.server.close();
});

test("after a second the canvas shows the frame the virtual PC computes for that moment", async () => {
  await page.waitForFunction(() => window.phosphor.framesPresented > 0);
  await page.waitForTimeout(1000);
  const screen = await readScreen(page);
  assert.ok(screen.frame >= 50 && screen.frame <= 110, `frame ${screen.frame} shown after about a second`);
  assertShowsFrame(screen, computedFrames(screen.frame + 1));
});

// Where #view lies, its backing store and its caption, in CSS pixels.
async function layout(page) {
  return page.evaluate(() => {
    const view = document.getElementById("view");
    const { x, y, width, height } = view.getBoundingClientRect();
    return {
      x, y, width, height, ratio: window.devicePixelRatio,
      backing: { width: view.width, height: view.height },
      caption: document.getElementById("caption").getBoundingClientRect(),
      window: { width: window.innerWidth, height: window.innerHeight },
    };
  });
}

pageTest("the screen takes a 4:3 box beside the caption, a whole multiple of its 320 columns wide", async () => {
  const box = await layout(page);
  // 1000 x 600 CSS pixels at 2 device pixels each: the largest 4:3 box above
  // the caption is some 1450 device pixels wide; 4 x 320 keeps most of it.
  assert.equal(box.width * box.ratio, 1280);
  assert.equal(box.height * box.ratio, 960);
  assert.equal(box.x, (box.window.width - box.width) / 2, "centred across");
  assert.deepEqual(box.backing, { width: 320, height: 200 }, "the screen as it is, enlarged 4 times across");
  assert.ok(box.caption.top >= box.y + box.height && box.caption.bottom <= box.window.height, "the caption below, in the window");
});

pageTest("frames are presented at 70.086 a second by the page's clock", async () => {
  const { frames, seconds } = await framesOver(page, 3000);
  const rate = frames / seconds;
  console.log(`# ${frames} frames in ${seconds.toFixed(3)} s: ${rate.toFixed(3)} a second`);
  assert.ok(Math.abs(rate - refreshHz) / refreshHz < 0.02, `${rate} frames a second`);
});

pageTest("after the page was held up it goes on at the retrace rate, without catching up", async () => {
  // A busy page, or a hidden tab that paints nothing, wakes the intro late;
  // the frames it missed meanwhile are not run afterwards.
  const { frames, seconds } = await page.evaluate(async () => {
    const first = window.phosphor.framesPresented;
    const start = performance.now();
    while (performance.now() - start < 700);
    const after = performance.now();
    await new Promise((done) => setTimeout(done, 300));
    return { frames: window.phosphor.framesPresented - first, seconds: (performance.now() - after) / 1000 };
  });
  assert.ok(frames <= seconds * refreshHz + 3, `${frames} frames in the ${seconds} s after the hold-up`);
  assert.ok(frames >= seconds * refreshHz / 2, `only ${frames} frames in the ${seconds} s after the hold-up`);
});

pageTest("an Esc tapped for 5 ms ends the intro every time: the screen goes black and a control offers another run", async () => {
  // Far shorter than a frame, so that most taps fall between two polls: the
  // keyboard hands the press over at the next poll though its release came
  // first. Five runs, so that a tap that only works when it spans a poll
  // cannot pass by luck.
  for (let run = 0; run < 5; ++run) {
    if (run > 0) {
      await page.click("#again");
      await page.waitForFunction(() => window.phosphor.framesPresented > 10);
    }
    await page.keyboard.down("Escape");
    await page.waitForTimeout(5);
    await page.keyboard.up("Escape");
    await page.waitForFunction(() => !window.phosphor.running, null, { timeout: 2000 }).catch(() => {
      assert.fail(`run ${run}: the tap did not end the intro`);
    });
  }
  // The page puts the last screen on the canvas when the browser next
  // paints: two animation frames later it is there.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const screen = await readScreen(page);
  const lit = screen.rgba.findIndex((value, i) => value !== (i % 4 === 3 ? 255 : 0));
  assert.equal(lit, -1, `pixel at x ${Math.floor(lit / 4) % width}, y ${Math.floor(lit / 4 / width)} is not black`);
  assert.ok(await page.isVisible("#again"));
});

pageTest("running it again starts from frame 1 of a fresh load", async () => {
  await page.click("#again");
  assert.ok(await page.isHidden("#again"));
  await page.waitForFunction(() => window.phosphor.framesPresented > 0);
  await page.waitForTimeout(200);
  const screen = await readScreen(page);
  assert.ok(screen.frame <= 40, `frame ${screen.frame} shown 0.2 s into the new run`);
  assertShowsFrame(screen, computedFrames(screen.frame + 1));
});

// The whole page as it looks, into the folder PHOSPHOR_SCREENSHOTS names, for
// a person to look at.
async function saveScreenshot(page) {
  if (!process.env.PHOSPHOR_SCREENSHOTS) return;
  const size = page.viewportSize();
  writeFileSync(join(process.env.PHOSPHOR_SCREENSHOTS, `page-${size.width}x${size.height}.png`), await page.screenshot());
}

async function openPage(options) {
  const opened = await browser.newPage(options);
  opened.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warning") complaints.push(`${message.type()}: ${message.text()}`);
  });
  opened.on("pageerror", (error) => complaints.push(`uncaught: ${error.message}`));
  await opened.goto(server.url);
  // Far enough in for the first page of the message, with the board's name.
  await opened.waitForFunction(() => window.phosphor.framesPresented > 120);
  return opened;
}

pageTest("at 1280 x 800: a caption with the board's name and the keys, a labelled full-screen button, columns 3 pixels wide", async () => {
  const wide = await openPage({ viewport: { width: 1280, height: 800 } });
  try {
    assert.equal((await wide.textContent("#board")).toLowerCase(), "phosphor bbs");
    assert.match(await wide.textContent("#keys"), /Esc/);
    assert.ok(await wide.isVisible("#caption"));
    assert.ok(await wide.isVisible("#fullscreen"));
    assert.equal(await wide.getAttribute("#fullscreen", "aria-label"), "Full screen");

    const box = await layout(wide);
    assert.deepEqual({ x: box.x, width: box.width, height: box.height }, { x: 160, width: 960, height: 720 });
    // Each of the 320 columns is 3 screen pixels wide: along every row of
    // the screenshot, the colour only ever changes between two columns.
    await saveScreenshot(wide);
    const shot = await screenshotPixels(wide, { x: box.x, y: Math.ceil(box.y), width: box.width, height: 700 });
    let changes = 0;
    for (let y = 0; y < 700; ++y) {
      for (let x = 1; x < shot.width; ++x) {
        const at = 4 * (y * shot.width + x);
        if (shot.rgba.subarray(at, at + 3).every((value, c) => value === shot.rgba[at - 4 + c])) continue;
        assert.equal(x % 3, 0, `the colour changes inside a column: at x ${x}, y ${y} of the screen`);
        ++changes;
      }
    }
    assert.ok(changes > 5000, `only ${changes} changes of colour: the screen shows little`);
  } finally {
    await wide.close();
  }
});

pageTest("double-click and the button go full screen, where the caption steps aside", async () => {
  const wide = await openPage({ viewport: { width: 1280, height: 800 } });
  try {
    await wide.dblclick("#view");
    await wide.waitForFunction(() => document.fullscreenElement !== null);
    await wide.waitForFunction(() => getComputedStyle(document.getElementById("caption")).display === "none");
    // The label follows the browser's fullscreenchange event, which may come
    // a moment after the full-screen style applies.
    await wide.waitForFunction(() => document.getElementById("fullscreen").getAttribute("aria-label") === "Leave full screen");
    await wide.click("#fullscreen");
    await wide.waitForFunction(() => document.fullscreenElement === null);
    assert.ok(await wide.isVisible("#caption"));
    await wide.waitForFunction(() => document.getElementById("fullscreen").getAttribute("aria-label") === "Full screen");
    assert.ok(await wide.evaluate(() => window.phosphor.running), "going full screen is not a key for the intro");
  } finally {
    await wide.close();
  }
});

pageTest("at 390 x 844 on a touch screen: the screen fills the width, a tap ends the intro, a tap on Run again restarts it", async () => {
  const phone = await openPage({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  try {
    const box = await layout(phone);
    assert.equal(box.width, 390);
    assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `${box.width} x ${box.height} is not 4:3`);
    // 3 x 320 would leave a fifth of the width black: the screen is drawn
    // sharply scaled into a canvas of the box's size in device pixels.
    assert.deepEqual(box.backing, { width: 1170, height: 877 });
    assert.ok(box.caption.bottom <= box.window.height && await phone.isVisible("#caption"));
    await saveScreenshot(phone);
    const screen = await readScreen(phone);
    assertSharplyScaled(screen, computedFrames(screen.frame + 1), 1170, 877);

    await phone.tap("#view");
    await phone.waitForFunction(() => !window.phosphor.running, null, { timeout: 2000 }).catch(() => {
      assert.fail("the tap did not end the intro");
    });
    assert.ok(await phone.isVisible("#again"));
    await phone.tap("#again");
    await phone.waitForFunction(() => window.phosphor.running && window.phosphor.framesPresented > 0);
    assert.ok(await phone.evaluate(() => window.phosphor.framesPresented) < 100, "the new run starts from frame 1");
  } finally {
    await phone.close();
  }
});

test("the favicon and the link preview are the build's pictures, at their sizes", async () => {
  const png = async (path) => {
    const response = await fetch(new URL(path, server.url));
    assert.equal(response.status, 200, path);
    assert.equal(response.headers.get("content-type"), "image/png", path);
    const bytes = Buffer.from(await response.arrayBuffer());
    assert.equal(bytes.toString("latin1", 12, 16), "IHDR", path);
    return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
  };
  const head = await page.evaluate(() => ({
    icon: document.querySelector('link[rel="icon"]').getAttribute("href"),
    preview: document.querySelector('meta[property="og:image"]').content,
  }));
  assert.deepEqual(await png(head.icon), { width: 32, height: 32 });
  assert.deepEqual(await png(head.preview), { width: 1200, height: 630 });
});

// Everything a visitor reads, and a link preview or a screen reader takes
// from the page: none of it may name Phosphor but the small credit. The
// names of the page's own files (phosphor.js, phosphor.wasm) may stay.
madeTest("a made page names its board, not Phosphor, but for its credit", async () => {
  const seen = await page.evaluate(() => {
    const credit = document.querySelector("#credit a");
    const texts = [document.title, document.body.innerText.replace(credit ? credit.textContent : "", "")];
    for (const meta of document.querySelectorAll("meta[content]")) texts.push(meta.getAttribute("content"));
    for (const element of document.querySelectorAll("[aria-label], [alt], [title]"))
      texts.push(element.getAttribute("aria-label") ?? "", element.getAttribute("alt") ?? "", element.getAttribute("title") ?? "");
    return {
      texts: texts.filter((text) => text !== "og-image.png" && !/^\d+$/.test(text)),
      title: document.title,
      caption: document.getElementById("board").textContent,
      ogTitle: document.querySelector('meta[property="og:title"]').content,
      credit: credit ? { text: credit.textContent, href: credit.getAttribute("href") } : null,
      icons: Array.from(document.querySelectorAll('link[rel~="icon"]'), (link) => link.getAttribute("href")),
    };
  });
  for (const text of seen.texts) assert.doesNotMatch(text, /phosphor/i, `"${text}" names Phosphor`);
  assert.equal(seen.caption, seen.title);
  assert.equal(seen.ogTitle, seen.title);
  assert.notEqual(seen.title, "");
  assert.equal(seen.credit?.text, "made with Phosphor");
  assert.match(seen.credit.href, /^https?:\/\//);
  // The page's own icons, which phosphor-make draws from the board's logo
  // (its in-process test compares them with the icon code's drawing).
  assert.deepEqual(seen.icons, ["favicon.png", "icon-192.png"]);
});

pageTest("the page runs from file:// where the browser allows local files", async () => {
  const local = await browser.newPage();
  local.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warning") complaints.push(`file://: ${message.text()}`);
  });
  await local.goto(pathToFileURL(join(dist, "index.html")).href);
  await local.waitForFunction(() => window.phosphor.framesPresented >= 10);
  await local.close();
});

for (const [browserThat, setUp, expected] of [
  ["cannot compile the phosphor.wasm it is served", (opened) => serveUncompilable(opened, "phosphor.wasm"),
   `This browser cannot compile phosphor.wasm: the intro needs WebAssembly with SIMD, as in ${browsersThatWork}.`],
  ["has WebAssembly without SIMD", withoutSimd,
   `This browser cannot run the intro: its WebAssembly has no SIMD, which ${browsersThatWork} have.`],
]) {
  pageTest(`a browser that ${browserThat} is told what the intro needs and which browsers have it`, async () => {
    const opened = await browser.newPage();
    try {
      await setUp(opened);
      await opened.goto(server.url);
      await opened.waitForSelector("#problem:not([hidden])", { timeout: 10000 });
      assert.equal(await opened.textContent("#problem"), expected);
      assert.equal(await opened.evaluate(() => window.phosphor.running), false);
    } finally {
      await opened.close();
    }
  });
}

test("the page writes no error or warning to the console", () => {
  assert.deepEqual(complaints, []);
});
