// The advert maker's page (make.html) in headless Chromium, against the
// command line: the files it makes must be phosphor-make's, byte for byte,
// its refusals phosphor-make's lines, its preview the virtual PC's frames.
//   node web/test/make.test.mjs DIST_DIR PHOSPHOR_CAPTURE PHOSPHOR_MAKE PHOSPHOR_TEST_ADVERT PHOSPHOR_LOGO_CHECK
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { crc32, deflateSync, inflateSync } from "node:zlib";
import { join, resolve } from "node:path";

import { chromium } from "playwright-core";

import { launchOptions } from "../chromium.mjs";
import { serve } from "../serve.mjs";
import { browsersThatWork, serveUncompilable, withoutSimd } from "./browsers-that-cannot.mjs";

const [distArgument, capture, makeTool, testAdvert, logoCheck] = process.argv.slice(2);
if (!distArgument || !capture || !makeTool || !testAdvert || !logoCheck) {
  console.error("usage: make.test.mjs DIST_DIR PHOSPHOR_CAPTURE PHOSPHOR_MAKE PHOSPHOR_TEST_ADVERT PHOSPHOR_LOGO_CHECK");
  process.exit(2);
}
const dist = resolve(distArgument);
const width = 320, height = 200, screenBytes = width * height, recordBytes = screenBytes + 768;

const work = mkdtempSync(join(tmpdir(), "phosphor-make-test-"));
// Another advert's inputs, as a sysop would bring them.
execFileSync("mkdir", [join(work, "inputs")]);
execFileSync(testAdvert, [join(work, "inputs")]);
// The logo fitter's test logos, every kind of PNG among them.
execFileSync("mkdir", [join(work, "logos")]);
execFileSync(logoCheck, ["cases", join(work, "logos")]);
const customPicture = readFileSync(join(work, "inputs", "picture.png"));

// phosphor-make on a message text (and a picture): its files, or its line.
let runs = 0;
function commandLine(message, picture, more = []) {
  const dir = join(work, `run-${++runs}`);
  execFileSync("mkdir", ["-p", dir]);
  writeFileSync(join(dir, "message.txt"), message);
  const args = ["--message", join(dir, "message.txt"), "--name", "MYBBS", "--zip", "--out", join(dir, "out"), ...more];
  if (picture) {
    writeFileSync(join(dir, "picture.png"), picture);
    args.push("--picture", join(dir, "picture.png"));
  }
  const run = spawnSync(makeTool, args, { cwd: dir });
  if (run.status !== 0) return { error: run.stderr.toString().trim() };
  const out = join(dir, "out");
  const web = {};
  for (const name of readdirSync(join(out, "web"))) web[name] = readFileSync(join(out, "web", name));
  return {
    com: readFileSync(join(out, "MYBBS.COM")),
    advert: readFileSync(join(out, "MYBBS.advert")),
    diz: readFileSync(join(out, "FILE_ID.DIZ"), "latin1"),
    zip: readFileSync(join(out, "MYBBS.ZIP")),
    advertPath: join(out, "MYBBS.advert"),
    web,
  };
}

function capturedColours(advertPath, frame) {
  const dir = mkdtempSync(join(work, "png-"));
  execFileSync(capture, ["--advert", advertPath, "--frames", `${frame}`, "--png", dir, "--quiet"]);
  const png = readFileSync(join(dir, `frame_${String(frame).padStart(5, "0")}.png`));
  for (let at = 8; at + 8 <= png.length;) {
    const length = png.readUInt32BE(at);
    if (png.toString("latin1", at + 4, at + 8) === "PLTE") return png.subarray(at + 8, at + 8 + length);
    at += 12 + length;
  }
  throw new Error("no palette");
}

// The preview must show frame N of the advert as the monitor puts it out
// while the program waits for the next retrace: colours of frame N + 1.
function assertShowsFrame(screen, advertPath) {
  const frames = execFileSync(capture, ["--advert", advertPath, "--frames", `1-${screen.frame}`, "--dump", "-", "--quiet"],
                              { maxBuffer: (screen.frame + 1) * recordBytes });
  const pixels = frames.subarray((screen.frame - 1) * recordBytes, (screen.frame - 1) * recordBytes + screenBytes);
  const colours = capturedColours(advertPath, screen.frame + 1);
  for (let i = 0; i < screenBytes; ++i) {
    const entry = 3 * pixels[i];
    const want = [colours[entry], colours[entry + 1], colours[entry + 2], 255];
    const got = Array.from(screen.rgba.subarray(4 * i, 4 * i + 4));
    if (want.some((value, c) => value !== got[c]))
      assert.fail(`frame ${screen.frame} differs first at x ${i % width}, y ${Math.floor(i / width)}: preview ${got}, virtual PC ${want}`);
  }
}

// The first pixel at which two PNGs differ once the browser has decoded
// them, or null if they show the same picture.
async function firstDifference(png, expected) {
  return page.evaluate(async ([png, expected]) => {
    const decode = async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                             { colorSpaceConversion: "none", premultiplyAlpha: "none" });
      const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
      context.drawImage(bitmap, 0, 0);
      return { width: bitmap.width, height: bitmap.height, rgba: context.getImageData(0, 0, bitmap.width, bitmap.height).data };
    };
    const [got, want] = [await decode(png), await decode(expected)];
    if (got.width !== want.width || got.height !== want.height)
      return `${got.width} x ${got.height}, not ${want.width} x ${want.height}`;
    for (let i = 0; i < got.rgba.length; i += 4) {
      const a = Array.from(got.rgba.subarray(i, i + 4)), b = Array.from(want.rgba.subarray(i, i + 4));
      if (a.some((value, c) => value !== b[c]))
        return `first differs at x ${(i / 4) % got.width}, y ${Math.floor(i / 4 / got.width)}: ${a}, not ${b}`;
    }
    return null;
  }, [png.toString("base64"), expected.toString("base64")]);
}

// Drops a file on the page as a drag from the desktop would: a DataTransfer
// holding it, through dragenter, dragover and drop. Which events the page
// cancelled, by type.
async function dropFile(name, bytes) {
  const transfer = await page.evaluateHandle(([name, base64]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name, { type: "image/png" }));
    return transfer;
  }, [name, bytes.toString("base64")]);
  return page.evaluate((dataTransfer) => {
    const cancelled = {};
    for (const type of ["dragenter", "dragover", "drop"])
      cancelled[type] = !document.getElementById("preview").dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer }));
    return cancelled;
  }, transfer);
}

async function readPreview(page) {
  const { frame, data } = await page.evaluate(() => {
    const rgba = window.maker.introCanvas.getContext("2d").getImageData(0, 0, 320, 200).data;
    let text = "";
    for (let i = 0; i < rgba.length; i += 0x8000) text += String.fromCharCode(...rgba.subarray(i, i + 0x8000));
    return { frame: window.maker.framesPresented, data: btoa(text) };
  });
  return { frame, rgba: new Uint8Array(Buffer.from(data, "base64")) };
}

// An indexed PNG's chunks, palette indices and colour table.
function decodeIndexed(png) {
  const chunks = [];
  let data = [];
  let colours = null;
  for (let at = 8; at + 8 <= png.length;) {
    const length = png.readUInt32BE(at), type = png.toString("latin1", at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === "IDAT") data.push(body);
    else chunks.push([type, body]);
    if (type === "PLTE") colours = body;
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const rowBytes = 321, pixels = new Uint8Array(32000);
  for (let row = 0; row < 100; ++row) {
    const filter = raw[row * rowBytes];
    for (let col = 0; col < 320; ++col) {
      const r = raw[row * rowBytes + 1 + col];
      const a = col > 0 ? pixels[row * 320 + col - 1] : 0, b = row > 0 ? pixels[(row - 1) * 320 + col] : 0;
      const c = col > 0 && row > 0 ? pixels[(row - 1) * 320 + col - 1] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      pixels[row * 320 + col] = (r + predicted) & 255;
    }
  }
  return { chunks, pixels, colours };
}

// An indexed PNG with some pixels' indices changed ([x, y, index] each): its
// rows written again unfiltered, its chunks' CRC-32s made again.
// The picture with pixels set to indices, and colour table entries set to
// colours ({index: [red, green, blue]}).
function pictureWithPixels(png, changes, entries = {}) {
  const rowBytes = 321;
  const { chunks, pixels } = decodeIndexed(png);
  for (const [x, y, index] of changes) pixels[y * 320 + x] = index;
  for (const chunk of chunks) {
    if (chunk[0] !== "PLTE") continue;
    chunk[1] = Buffer.from(chunk[1]);  // a copy: the body lies inside the file given
    for (const [index, rgb] of Object.entries(entries)) chunk[1].set(rgb, 3 * Number(index));
  }
  const rows = Buffer.alloc(100 * rowBytes);
  for (let row = 0; row < 100; ++row) rows.set(pixels.subarray(row * 320, row * 320 + 320), row * rowBytes + 1);
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length);
    head.write(type, 4, "latin1");
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])));
    return Buffer.concat([head, body, tail]);
  };
  const out = [png.subarray(0, 8)];
  for (const [type, body] of chunks) {
    if (type === "IEND") out.push(chunk("IDAT", deflateSync(rows)));
    out.push(chunk(type, body));
  }
  return Buffer.concat(out);
}
const pictureWithPixel = (png, x, y, index, entries) => pictureWithPixels(png, [[x, y, index]], entries);
// A colour the DAC cannot show where the logo reaches the screen.
const offLevels = { 40: [100, 20, 30] };

let server, browser, page;
const complaints = [];

async function freshPage() {
  await page.goto(server.url + "make.html");
  await page.waitForFunction(() => window.maker.ready && window.maker.framesPresented > 0);
}
async function setLine(n, text) {
  await page.fill(`#line-${n}`, text);
}
async function lineValues() {
  return page.evaluate(() => Array.from(document.querySelectorAll("#message input"), (input) => input.value));
}
async function download(button) {
  const [file] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
  return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
}

before(async () => {
  server = await serve(dist);
  browser = await chromium.launch(launchOptions());
  page = await browser.newPage({ viewport: { width: 1200, height: 900 }, acceptDownloads: true });
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warning") complaints.push(`${message.type()}: ${message.text()}`);
  });
  page.on("pageerror", (error) => complaints.push(`uncaught: ${error.message}`));
  await freshPage();
});

after(async () => {
  await browser?.close();
  server?.server.close();
  rmSync(work, { recursive: true, force: true });
});

test("a new message and a loaded picture make phosphor-make's files, and the preview shows their frames", async () => {
  await setLine(9, "made in a browser");
  await page.setInputFiles("#picture", { name: "picture.png", mimeType: "image/png", buffer: customPicture });
  await page.waitForFunction(() => document.getElementById("picture-problem").textContent === "");
  const message = await page.evaluate(() => window.maker.messageText());
  const made = commandLine(message, customPicture);
  assert.equal(made.error, undefined, made.error);

  const com = await download("#get-com");
  assert.equal(com.name, "MYBBS.COM");
  assert.ok(com.bytes.equals(made.com), "NAME.COM is phosphor-make's, byte for byte");
  const advert = await download("#get-advert");
  assert.ok(advert.bytes.equals(made.advert), "NAME.advert is phosphor-make's");
  const diz = await download("#get-diz");
  assert.equal(diz.bytes.toString("latin1"), made.diz);

  await page.waitForFunction(() => window.maker.framesPresented >= 60);
  assertShowsFrame(await readPreview(page), made.advertPath);
});

test("the built-in advert makes phosphor-make's PHOSPHOR.COM: the page's LZ4 HC packs as Debian's liblz4", async () => {
  // Both make a version-2 block of the built-in tables, and pack it.
  await freshPage();
  const com = await download("#get-com");
  const made = commandLine(await page.evaluate(() => window.maker.messageText()));
  assert.equal(made.error, undefined, made.error);
  assert.ok(com.bytes.equals(made.com));
});

test("an edit that keeps the rules restarts the preview from frame 1 within 100 ms", async () => {
  await freshPage();
  await page.waitForFunction(() => window.maker.framesPresented >= 30);
  const ms = await page.evaluate(async () => {
    const input = document.getElementById("line-9");
    const before = window.maker.generation;
    const start = performance.now();
    input.value = "a new line";
    input.dispatchEvent(new Event("input"));
    while (!(window.maker.generation !== before && window.maker.framesPresented >= 1 && window.maker.framesPresented < 10))
      await new Promise((done) => setTimeout(done, 1));
    return performance.now() - start;
  });
  console.log(`# the preview showed the new advert's first frames ${ms.toFixed(1)} ms after the edit`);
  assert.ok(ms < 100, `${ms} ms`);
});

// A zip's entries, as zipinfo lists them: "name method date time".
function zipEntries(path) {
  const listing = execFileSync("zipinfo", ["-T", "-s", path]).toString().trim().split("\n");
  // Between the header and the totals, one line an entry, begun by its
  // permissions: perms version fs size kind method date.time name.
  return listing.filter((line) => line.startsWith("-")).map((line) => {
    const fields = line.trim().split(/\s+/);
    return { name: fields.slice(7).join(" "), method: fields[5], when: fields[6] };
  });
}

// Another board's advert made on the page, the zip `button` downloads
// (tested whole by unzip), and phosphor-make's files of the same inputs.
// `words` fills the page's fields that phosphor-make's --board,
// --description and --no-credit stand for.
async function zipOfAnotherBoard(button, name, words = {}) {
  await freshPage();
  await setLine(2, "the zipped board");
  await page.setInputFiles("#picture", { name: "picture.png", mimeType: "image/png", buffer: customPicture });
  await page.waitForFunction(() => document.getElementById("picture-problem").textContent === "");
  const more = [];
  if (words.board !== undefined) {
    await page.fill("#board", words.board);
    more.push("--board", words.board);
  }
  if (words.description !== undefined) {
    await page.fill("#description", words.description);
    more.push("--description", words.description);
  }
  if (words.credit === false) {
    await page.uncheck("#credit");
    more.push("--no-credit");
  }
  const zip = await download(button);
  assert.equal(zip.name, name);
  const path = join(mkdtempSync(join(work, "zip-")), name);
  writeFileSync(path, zip.bytes);
  execFileSync("unzip", ["-t", "-q", path]);
  const made = commandLine(await page.evaluate(() => window.maker.messageText()), customPicture, more);
  assert.equal(made.error, undefined, made.error);
  const unzipped = (member) => execFileSync("unzip", ["-p", path, member], { maxBuffer: 16 << 20 });
  return { zip: zip.bytes, path, made, unzipped };
}

test("NAME.ZIP holds NAME.COM and FILE_ID.DIZ, deflated, with 8.3 names and the message's date, as phosphor-make writes them", async () => {
  const { zip, path, made, unzipped } = await zipOfAnotherBoard("#get-zip", "MYBBS.ZIP");
  // The built-in message's date, 24/11/1994, at midnight.
  assert.deepEqual(zipEntries(path), [
    { name: "MYBBS.COM", method: "defX", when: "19941124.000000" },
    { name: "FILE_ID.DIZ", method: "defX", when: "19941124.000000" },
  ]);
  assert.ok(unzipped("MYBBS.COM").equals(made.com), "the zip's NAME.COM is phosphor-make's");
  assert.equal(unzipped("FILE_ID.DIZ").toString("latin1"), made.diz);
  assert.ok(zip.equals(made.zip), "the page's NAME.ZIP is phosphor-make --zip's, byte for byte");
});

const pageWords = [
  { what: "the words the message gives", words: {}, title: "the zipped board" },
  {
    what: "a name, a description and no credit given on the page, as --board, --description and --no-credit",
    words: { board: "Kettle & Co's <BBS>", description: "Files, doors and \"echoes\" since 1994", credit: false },
    title: "Kettle &amp; Co&#39;s &lt;BBS&gt;",
  },
];
for (const { what, words, title } of pageWords) {
  test(`NAME-web.zip holds the page phosphor-make writes in web/: ${what}`, async () => {
    const { path, made, unzipped } = await zipOfAnotherBoard("#get-web", "MYBBS-web.zip", words);
    const entries = zipEntries(path);
    assert.deepEqual(entries.map((entry) => entry.name).sort(), Object.keys(made.web).sort(), "the files of web/");
    for (const entry of entries) assert.equal(entry.method, "defX", entry.name);
    for (const [name, bytes] of Object.entries(made.web)) {
      if (name.endsWith(".png")) {
        // The browser codes PNGs its own way: the pictures are the same.
        const difference = await firstDifference(unzipped(name), bytes);
        assert.equal(difference, null, `${name} is phosphor-make's picture: ${difference}`);
      } else {
        assert.ok(unzipped(name).equals(bytes), `${name} is phosphor-make's, byte for byte`);
      }
    }
    const html = unzipped("index.html").toString();
    assert.ok(html.includes(`<title>${title}</title>`), `the title is ${title}`);
    assert.equal(html.includes("made with Phosphor"), words.credit !== false, "the credit is there unless left out");
    assert.notEqual(await firstDifference(unzipped("og-image.png"), readFileSync(join(dist, "og-image.png"))), null,
                    "the link preview is not the built-in advert's");
  });
}

test("a board's name with a control character is refused beside the fields, as phosphor-make refuses it", async () => {
  await freshPage();
  await page.fill("#board", "tab\there");
  await page.click("#get-web");
  await page.waitForFunction(() => document.getElementById("words-problem").textContent !== "");
  assert.equal(await page.textContent("#words-problem"), "The board's name: a control character cannot be in the page's text");
  const made = commandLine(await page.evaluate(() => window.maker.messageText()), null, ["--board", "tab\there"]);
  assert.match(made.error, /a control character cannot be in the page's text/);
});

test("the templates are the inputs of the advert phosphor-make makes without any, which they make again", async () => {
  await freshPage();
  const picture = await download("#templates a[download='picture.png']");
  const message = await download("#templates a[download='message.txt']");
  assert.deepEqual([picture.name, message.name], ["picture.png", "message.txt"]);
  const made = commandLine(message.bytes, picture.bytes);
  assert.equal(made.error, undefined, made.error);
  const exported = mkdtempSync(join(work, "assets-"));
  execFileSync(makeTool, ["--out", join(exported, "made")]);
  execFileSync(capture, ["--quiet", "--advert", join(exported, "made", "PHOSPHOR.advert"), "--assets", join(exported, "assets")]);
  assert.ok(picture.bytes.equals(readFileSync(join(exported, "assets", "picture.png"))));
});

// A picture dropped on the page is loaded as one chosen with the button.
test("a dropped picture is taken", async () => {
  await freshPage();
  const before = await page.evaluate(() => window.maker.generation);
  const cancelled = await dropFile("picture.png", customPicture);
  assert.ok(cancelled.dragover && cancelled.drop, `the page takes the drop, not the browser: ${JSON.stringify(cancelled)}`);
  await page.waitForFunction((before) => window.maker.generation !== before, before);
  assert.equal(await page.textContent("#picture-problem"), "");
  const made = commandLine(await page.evaluate(() => window.maker.messageText()), customPicture);
  assert.deepEqual(Buffer.from(await page.evaluate(() => window.maker.files().advert)), made.advert, "the advert has the dropped picture");
});

const brokenDrops = [
  { what: "a cut-short PNG", bytes: () => customPicture.subarray(0, 60) },
  { what: "a PNG whose picture breaks a rule", bytes: () => pictureWithPixel(customPicture, 100, 30, 40, offLevels) },
];
for (const drop of brokenDrops) {
  test(`a dropped broken picture gives the message the button gives, and the picture stays: ${drop.what}`, async () => {
    await freshPage();
    await page.setInputFiles("#picture", { name: "broken.png", mimeType: "image/png", buffer: drop.bytes() });
    await page.waitForFunction(() => document.getElementById("picture-problem").textContent !== "");
    const message = await page.textContent("#picture-problem");
    assert.match(message, /^broken\.png[:]/);
    await freshPage();
    const advert = await page.evaluate(() => window.maker.files().advert);
    await dropFile("broken.png", drop.bytes());
    await page.waitForFunction(() => document.getElementById("picture-problem").textContent !== "");
    assert.equal(await page.textContent("#picture-problem"), message);
    assert.deepEqual(await page.evaluate(() => window.maker.files().advert), advert);
  });
}

test("capitals become lowercase and characters the font lacks are refused as typed", async () => {
  await freshPage();
  await setLine(9, "");
  await page.focus("#line-9");
  await page.keyboard.type("H");
  assert.equal(await page.inputValue("#line-9"), "h");
  assert.match(await page.textContent("#status"), /capitals: they are typed as lowercase/);
  await page.keyboard.type("ello, World ~");
  assert.match(await page.textContent("#status"),
    /^The font has no "~": only a-z 0-9 ! - \/ \. : ; , ' " \? \( \) \[ \] < > @ # & \* \+ = _ % \$ € é è ê à á í ó ú û ä ö ü ß ñ ç å ø æ and the space\.$/);
  await page.keyboard.type("1!");
  assert.equal(await page.inputValue("#line-9"), "hello, world 1!");
});

test("pages and lines are added and removed, the preview follows, and the advert is phosphor-make's", async () => {
  await freshPage();
  const generation = () => page.evaluate(() => window.maker.generation);
  const before = await generation();
  // A fifth page, of one line, that gives the board's address.
  await page.click("#add-page");
  assert.equal(await page.locator("#pages fieldset").count(), 5);
  assert.equal(await page.getAttribute("#line-25", "aria-label"), "Page 5, line 1");
  await setLine(25, "kettle.ex:2323");
  assert.notEqual(await generation(), before, "the preview plays the new page");
  // A second line on it, one line fewer on page 1.
  await page.click("#pages fieldset:nth-of-type(5) .add-line");
  await setLine(26, "sysop's den");
  await page.click("#pages fieldset:nth-of-type(1) .remove-line");
  assert.equal(await page.getAttribute("#line-24", "aria-label"), "Page 5, line 1");
  assert.equal(await page.inputValue("#line-24"), "kettle.ex:2323");
  const text = await page.evaluate(() => window.maker.messageText());
  assert.match(text, /^== page 1 ==\n(.*\n){5}== page 2 ==\n/);
  assert.match(text, /== page 5 ==\nkettle\.ex:2323\nsysop's den\n$/);
  const made = commandLine(text);
  assert.equal(made.error, undefined, made.error);
  assert.deepEqual(Buffer.from(await page.evaluate(() => window.maker.files().advert)), made.advert);
  // Sixteen pages at most, six lines a page at most, one of each at least.
  while (!(await page.isDisabled("#add-page"))) await page.click("#add-page");
  assert.equal(await page.locator("#pages fieldset").count(), 16);
  const last = page.locator("#pages fieldset:nth-of-type(16)");
  while (!(await last.locator(".add-line").isDisabled())) await last.locator(".add-line").click();
  assert.equal(await last.locator("input").count(), 6);
  assert.ok(await last.locator(".remove-line").isEnabled());
  // A fault on the last page is told in the page's terms.
  const lastLine = await page.locator("#message input").count();
  await setLine(lastLine, "abc|def");
  assert.match(await page.textContent(`#line-${lastLine}-reason`), /^page 16, line 6, column 4: '\|' is not a character of the font/);
  while (!(await page.isDisabled("#remove-page"))) await page.click("#remove-page");
  assert.equal(await page.locator("#pages fieldset").count(), 1);
  assert.ok(await page.isDisabled("#remove-page"));
});

test("every line that breaks a rule of its own is marked, each with phosphor-make's reason for it", async () => {
  await freshPage();
  const broken = [{ line: 8, text: "abcdefghijklmnopqrs" }, { line: 10, text: "abc|def" }, { line: 11, text: "           abcdefghij" }];
  const original = await lineValues();
  for (const edit of broken) await setLine(edit.line, edit.text);
  const shown = await page.evaluate(() => Array.from(document.querySelectorAll(".line.broken input"), (input) =>
    ({ id: input.id, invalid: input.getAttribute("aria-invalid"), reason: document.getElementById(input.id + "-reason").textContent })));
  assert.deepEqual(shown.map((s) => s.id), broken.map((edit) => `line-${edit.line}`));
  const edited = await lineValues();
  for (const [k, edit] of broken.entries()) {
    // The same line broken alone, as the command line reads it.
    const lines = [...original];
    lines[edit.line - 1] = edited[edit.line - 1];
    const form = lines.map((line, i) => (i % 6 === 0 ? `== page ${i / 6 + 1} ==\n` : "") + line + "\n").join("");
    const made = commandLine(form);
    assert.ok(made.error, `phosphor-make takes line ${edit.line}`);
    // phosphor-make's line and column of message.txt, in the page's terms.
    const [, textLine, column, rule] = made.error.match(/message\.txt:(\d+):(\d+): (.*)$/);
    const index = edit.line - 1, page = Math.floor(index / 6);
    assert.equal(Number(textLine), index + page + 2);
    assert.equal(shown[k].reason, `page ${page + 1}, line ${index % 6 + 1}, column ${column}: ${rule}`);
    assert.equal(shown[k].invalid, "true");
  }
});

// Each line is drawn beside its field as the window shows it: the glyphs of
// the font strip (rows 78-83 of the picture, 8-pixel cells in the order
// below) at the positions the text form puts them in.
const placements = [
  { what: "centred, an odd spare space to the right", text: "abc", at: 7 },
  { what: "indented", text: "  abc", at: 2 },
  { what: "after the bar, from position 0", text: "|abc", at: 0 },
  { what: "too long, so drawn as written", text: "abcdefghijklmnopqr", at: 0 },
];
for (const placement of placements) {
  test(`a line is drawn with the picture's font where the window shows it: ${placement.what}`, async () => {
    await freshPage();
    await setLine(9, placement.text);
    const shown = await page.evaluate(() => {
      const canvas = document.querySelectorAll("#message canvas")[8];
      const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      const picture = window.maker.picture();
      return { width: canvas.width, height: canvas.height, ink: Array.from({ length: rgba.length / 4 }, (_, p) => rgba[p * 4 + 3] ? 1 : 0), picture: Array.from(picture) };
    });
    assert.equal(shown.width, 17 * 8);
    assert.equal(shown.height, 6);
    const font = "abcdefghijklmnopqrstuvwxyz0123456789!-/.";
    const letters = placement.text.replace(/^\|/, "").trimStart();
    for (let y = 0; y < 6; ++y)
      for (let x = 0; x < shown.width; ++x) {
        const k = Math.floor(x / 8) - placement.at, letter = k >= 0 ? letters[k] : undefined;
        const cell = letter === undefined ? -1 : font.indexOf(letter);
        const want = cell < 0 ? 0 : shown.picture[(78 + y) * 320 + cell * 8 + (x % 8)] === 0x80 ? 1 : 0;
        assert.equal(shown.ink[y * shown.width + x], want, `first differs at x ${x}, y ${y}`);
      }
  });
}

// Broken edits: the line marked, and the reason phosphor-make gives.
const brokenEdits = [
  { what: "a line longer than 17 characters", line: 8, text: "abcdefghijklmnopqrs" },
  { what: "a bar inside a line", line: 10, text: "abc|def" },
  { what: "a line placed past the window", line: 11, text: "           abcdefghij" },
];
for (const edit of brokenEdits) {
  test(`a broken edit is marked with phosphor-make's reason: ${edit.what}`, async () => {
    await freshPage();
    const generation = await page.evaluate(() => window.maker.generation);
    await setLine(edit.line, edit.text);
    assert.equal(await page.evaluate(() => window.maker.generation), generation, "the preview keeps the last good advert");
    const message = await page.evaluate(() => window.maker.messageText());
    const made = commandLine(message);
    assert.ok(made.error, `phosphor-make takes ${edit.what}`);
    const shown = await page.evaluate(() => {
      const broken = document.querySelector(".line.broken input");
      return broken ? { id: broken.id, reason: document.getElementById(broken.id + "-reason").textContent } : null;
    });
    assert.ok(shown, "a line is marked");
    // The text's line L is line L - 7p - 1 of page p + 1, said so on the page.
    const [, textLine, column, rule] = /message\.txt:(\d+):(\d+): (.*)$/.exec(made.error);
    const page0 = Math.floor((textLine - 1) / 7), line = (textLine - 1) % 7;
    assert.equal(shown.reason, `page ${page0 + 1}, line ${line}, column ${column}: ${rule}`);
    assert.equal(shown.id, `line-${page0 * 6 + line}`);
  });
}

test("a broken picture is refused with phosphor-make's reason and its pixel marked", async () => {
  await freshPage();
  // A colour the DAC cannot show where the logo reaches the screen: the
  // test advert's picture with one pixel changed.
  const png = pictureWithPixel(customPicture, 100, 30, 40, offLevels);
  const message = await page.evaluate(() => window.maker.messageText());
  const made = commandLine(message, png);
  assert.ok(made.error);
  await page.setInputFiles("#picture", { name: "picture.png", mimeType: "image/png", buffer: png });
  await page.waitForFunction(() => document.getElementById("picture-problem").textContent !== "");
  const shown = await page.textContent("#picture-problem");
  assert.equal(shown, made.error.replace(/^.*\//, ""));
  const marked = await page.evaluate(() => Array.from(document.getElementById("picture-canvas").getContext("2d").getImageData(97, 27, 1, 1).data));
  assert.deepEqual(marked, [255, 0, 255, 255], "the pixel is marked");
});

test("every broken pixel of a picture is listed and marked, the first being phosphor-make's line", async () => {
  await freshPage();
  // A logo pixel and a third and a fourth colour in the font strips.
  const png = pictureWithPixels(customPicture, [[100, 30, 40], [5, 80, 7], [300, 88, 1]], offLevels);
  const made = commandLine(await page.evaluate(() => window.maker.messageText()), png);
  await page.setInputFiles("#picture", { name: "picture.png", mimeType: "image/png", buffer: png });
  await page.waitForFunction(() => document.getElementById("picture-problem").textContent !== "");
  assert.equal(await page.textContent("#picture-problem"), made.error.split("\n")[0].replace(/^.*\//, ""));
  const listed = await page.$$eval("#picture-faults li", (items) => items.map((item) => item.textContent));
  assert.deepEqual(listed, made.error.trim().split("\n").map((line) => line.replace(/^.*\//, "")));
  assert.match(listed[0], /^picture\.png: pixel \(100, 30\): colour \(100, 20, 30\) is not one the DAC shows: red 100 lies between 97 and 101; blue 30 lies between 28 and 32$/);
  assert.match(listed[1], /^picture\.png: pixel \(5, 80\): colour \(\d+, \d+, \d+\) is a third in the font strips/);
  assert.match(listed[2], /^picture\.png: pixel \(300, 88\): colour \(\d+, \d+, \d+\) is a third in the font strips/);
  const marks = await page.evaluate(() => {
    const rgba = document.getElementById("picture-canvas").getContext("2d").getImageData(0, 0, 320, 100).data;
    return [[97, 27], [2, 77], [297, 85]].map(([x, y]) => Array.from(rgba.subarray(4 * (320 * y + x), 4 * (320 * y + x) + 4)));
  });
  assert.deepEqual(marks, [[255, 0, 255, 255], [255, 0, 255, 255], [255, 0, 255, 255]], "each pixel is marked");

  // A hundred colours the DAC cannot show (red 1), each named once: the
  // first 64 are listed, the rest counted.
  const entries = {};
  for (let k = 0; k < 100; ++k) entries[32 + k] = [1, Math.round((255 * (k % 64)) / 63), k < 64 ? 0 : 4];
  const changes = [];
  for (let y = 0; y < 64; ++y) for (let x = 0; x < 320; ++x) changes.push([x, y, 32 + (x % 100)]);
  await page.setInputFiles("#picture", { name: "picture.png", mimeType: "image/png", buffer: pictureWithPixels(customPicture, changes, entries) });
  await page.waitForFunction(() => document.querySelectorAll("#picture-faults li").length > 3);
  const many = await page.$$eval("#picture-faults li", (items) => items.map((item) => item.textContent));
  assert.equal(many.length, 65);
  assert.equal(many[63], "picture.png: pixel (63, 0): colour (1, 255, 0) is not one the DAC shows: red 1 lies between 0 and 4");
  assert.equal(many[64], "and 36 more");

  // A good picture clears the list.
  await page.setInputFiles("#picture", { name: "picture.png", mimeType: "image/png", buffer: customPicture });
  await page.waitForFunction(() => document.getElementById("picture-problem").textContent === "");
  assert.equal(await page.$$eval("#picture-faults li", (items) => items.length), 0);
});

// A logo with each of phosphor-make's options, set on the page before the
// logo is loaded, and one changed after: the advert is the command line's.
const logoCases = [
  { logo: "gradient.png", options: [] },
  { logo: "gradient.png", options: ["--dither", "ordered"], dither: "1" },
  { logo: "gradient_16bit.png", options: ["--dither", "diffuse"], dither: "2" },
  { logo: "flat_pixel_art_for_mode_13h.png", options: ["--no-squash"], squash: false },
  { logo: "outline_on_transparency.png", options: ["--background", "#000040"], background: "#000040" },
  { logo: "flat_interlaced_4bit_with_transparency.png", options: ["--tint", "cyan"], tint: "cyan" },
  { logo: "photo_jpeg.jpg", options: ["--dither", "diffuse"], dither: "2" },
  { logo: "grey_progressive_jpeg.jpg", options: [] },
  { logo: "jpeg_on_white_keyed.jpg", options: ["--background", "#ffffff"], background: "#ffffff" },
];
for (const c of logoCases) {
  test(`a logo gives phosphor-make's advert: ${c.logo} ${c.options.join(" ")}`, async () => {
    await freshPage();
    if (c.dither) await page.selectOption("#logo-dither", c.dither);
    if (c.squash === false) await page.uncheck("#logo-squash");
    if (c.background) await page.fill("#logo-background", c.background);
    if (c.tint) await page.selectOption("#logo-tint", c.tint);
    const before = await page.evaluate(() => window.maker.generation);
    const bytes = readFileSync(join(work, "logos", c.logo));
    await page.setInputFiles("#logo", { name: c.logo, mimeType: c.logo.endsWith(".jpg") ? "image/jpeg" : "image/png", buffer: bytes });
    await page.waitForFunction((before) => window.maker.generation !== before, before);
    assert.equal(await page.textContent("#logo-problem"), "");
    const made = commandLine(await page.evaluate(() => window.maker.messageText()), null,
                             ["--logo", join(work, "logos", c.logo), ...c.options]);
    assert.equal(made.error, undefined, made.error);
    assert.deepEqual(Buffer.from(await page.evaluate(() => window.maker.files().advert)), made.advert);
  });
}

test("a change of the logo's options fits it again within 100 ms, as phosphor-make would", async () => {
  await freshPage();
  const bytes = readFileSync(join(work, "logos", "gradient.png"));
  let before = await page.evaluate(() => window.maker.generation);
  await page.setInputFiles("#logo", { name: "gradient.png", mimeType: "image/png", buffer: bytes });
  await page.waitForFunction((before) => window.maker.generation !== before, before);
  before = await page.evaluate(() => window.maker.generation);
  const took = await page.evaluate(async () => {
    const start = performance.now();
    const select = document.getElementById("logo-dither");
    select.value = "2";
    select.dispatchEvent(new Event("change"));
    await new Promise((done) => setTimeout(done, 0));
    return performance.now() - start;
  });
  assert.ok(took < 100, `the picture was fitted again in ${took} ms`);
  await page.waitForFunction((before) => window.maker.generation !== before, before);
  const made = commandLine(await page.evaluate(() => window.maker.messageText()), null,
                           ["--logo", join(work, "logos", "gradient.png"), "--dither", "diffuse"]);
  assert.deepEqual(Buffer.from(await page.evaluate(() => window.maker.files().advert)), made.advert);
});

test("a broken logo is refused with the reason the logo reader gives; the JPEG decoder waits for a JPEG", async () => {
  await freshPage();
  const fetched = () => page.evaluate(() => performance.getEntriesByType("resource").map((entry) => entry.name));
  assert.ok(!(await fetched()).some((name) => /libjpegturbo/.test(name)), "the page's start fetches no JPEG decoder");
  await page.setInputFiles("#logo", { name: "cut.png", mimeType: "image/png", buffer: readFileSync(join(work, "logos", "gradient.png")).subarray(0, 50) });
  await page.waitForFunction(() => document.getElementById("logo-problem").textContent !== "");
  assert.match(await page.textContent("#logo-problem"), /^cut\.png: /);
});

test("the picture is drawn in the colours the intro shows it in", async () => {
  await freshPage();
  await page.setInputFiles("#picture", { name: "picture.png", mimeType: "image/png", buffer: customPicture });
  await page.waitForFunction(() => document.getElementById("picture-problem").textContent === "");
  const data = await page.evaluate(() => {
    const rgba = document.getElementById("picture-canvas").getContext("2d").getImageData(0, 0, 320, 100).data;
    let text = "";
    for (let i = 0; i < rgba.length; i += 0x8000) text += String.fromCharCode(...rgba.subarray(i, i + 0x8000));
    return btoa(text);
  });
  const shown = Buffer.from(data, "base64");
  // The file's colour table holds the DAC's 8-bit forms of the stored
  // levels; rows 0-63, the logo, are as the intro shows them.
  const { pixels, colours } = decodeIndexed(customPicture);
  for (let i = 0; i < 320 * 64; ++i) {
    const want = [colours[3 * pixels[i]], colours[3 * pixels[i] + 1], colours[3 * pixels[i] + 2], 255];
    const got = Array.from(shown.subarray(4 * i, 4 * i + 4));
    if (want.some((value, c) => value !== got[c]))
      assert.fail(`the picture differs first at x ${i % 320}, y ${Math.floor(i / 320)}: shown ${got}, file ${want}`);
  }
});

test("the name follows phosphor-make's rule, its fault beside the field, and the buttons name the files they write", async () => {
  await freshPage();
  const buttons = () => page.$$eval("#downloads button", (all) => all.map((button) => [button.textContent, button.disabled]));
  assert.deepEqual(await buttons(), [["MYBBS.ZIP", false], ["MYBBS.COM", false], ["FILE_ID.DIZ", false],
                                     ["MYBBS-web.zip", false], ["MYBBS.advert", false]]);
  await page.fill("#name", "kettle");
  assert.deepEqual(await buttons(), [["KETTLE.ZIP", false], ["KETTLE.COM", false], ["FILE_ID.DIZ", false],
                                     ["KETTLE-web.zip", false], ["KETTLE.advert", false]]);
  const com = await download("#get-com");
  assert.equal(com.name, "KETTLE.COM");
  // Each name phosphor-make refuses, refused with its words, beside the field.
  // DOS keeps the devices' names whatever the case: CON.COM is the console.
  for (const name of ["my board", "nine-char", "a.b", "con", "NUL", "Com1", "lpt9", "CLOCK$"]) {
    await page.fill("#name", name);
    const run = spawnSync(makeTool, ["--name", name, "--out", join(work, "never")]);
    assert.equal(run.status, 2, name);
    const line = run.stderr.toString().split("\n")[0].replace(/^phosphor-make: --name /, "The name ");
    assert.equal(await page.textContent("#name-problem"), line);
    assert.equal(await page.getAttribute("#name", "aria-invalid"), "true");
    assert.ok((await buttons()).every(([, disabled]) => disabled), "no file is offered under a name DOS refuses");
    const beside = await page.evaluate(() => {
      const field = document.getElementById("name").getBoundingClientRect();
      const problem = document.getElementById("name-problem").getBoundingClientRect();
      return { gap: Math.max(problem.left - field.right, problem.top - field.bottom), below: problem.top - field.bottom };
    });
    assert.ok(beside.gap < 40 && beside.below < 40, `the fault is beside the field: ${JSON.stringify(beside)}`);
  }
  await page.fill("#name", "MYBBS");
  assert.equal(await page.textContent("#name-problem"), "");
});

test("loading a .COM or an .advert takes its name for the files", async () => {
  await freshPage();
  const made = commandLine(await page.evaluate(() => window.maker.messageText()));
  for (const [file, bytes, name] of [["kettle.com", made.com, "KETTLE"], ["BOBS.advert", made.advert, "BOBS"]]) {
    await page.setInputFiles("#load", { name: file, mimeType: "application/octet-stream", buffer: bytes });
    await page.waitForFunction((name) => document.getElementById("get-com").textContent === name + ".COM", name,
                               { timeout: 5000 });
    assert.equal(await page.inputValue("#name"), file.replace(/\.[^.]*$/, ""));
  }
});

test("loading a made .COM fills the editor with its message; the built-in advert comes back", async () => {
  await freshPage();
  const builtin = await lineValues();
  await setLine(9, "loaded back");
  const made = commandLine(await page.evaluate(() => window.maker.messageText()));
  await freshPage();
  await page.setInputFiles("#load", { name: "MYBBS.COM", mimeType: "application/octet-stream", buffer: made.com });
  await page.waitForFunction(() => document.getElementById("line-9").value === "loaded back", null, { timeout: 5000 });
  assert.equal(await page.textContent("#load-problem"), "");
  await page.click("#builtin");
  assert.deepEqual(await lineValues(), builtin);
});

// phosphor-capture --advert FILE: its line without the program's name and
// the folder, as the page names a file; or "" when it takes the file.
function captureLine(name, bytes) {
  const dir = mkdtempSync(join(work, "advert-"));
  writeFileSync(join(dir, name), bytes);
  const run = spawnSync(capture, ["--advert", join(dir, name), "--frames", "1", "--dump", "/dev/null", "--quiet"]);
  return run.status === 0 ? "" : run.stderr.toString().trim().replace("phosphor-capture: " + dir + "/", "");
}
async function loadForTheEditor(name, bytes) {
  await freshPage();
  await page.setInputFiles("#load", { name, mimeType: "application/octet-stream", buffer: bytes });
  await page.waitForFunction(() => window.maker.generation > 1 || document.getElementById("load-problem").textContent !== "");
  return page.textContent("#load-problem");
}

// What the command line takes from a file, the page takes; what it refuses,
// the page refuses with the same line, beside the button.
test("a DOS program is read as DOS reads it: the packed block behind the program, or nothing", async () => {
  const program = readFileSync(join(dist, "PHOSPHOR.COM"));
  const header = program.indexOf("PHOSPHOR PACKED\x1a", 0, "latin1");
  const other = commandLine(await page.evaluate(() => window.maker.messageText()).then((m) => m.replace("phosphor bbs", "another board"))).advert;
  const withU16 = (at, value) => { const b = Buffer.from(program); b.writeUInt16LE(value, header + at); return b; };
  const cases = [
    { name: "BEHIND.COM", bytes: Buffer.concat([program, other]) },
    { name: "INFRONT.COM", bytes: Buffer.concat([program.subarray(0, header), other, program.subarray(header)]) },
    { name: "PLAIN.COM", bytes: other },
    { name: "RESERVED.COM", bytes: withU16(18, 1) },
    { name: "VERSION.COM", bytes: withU16(16, 2) },
  ];
  for (const c of cases) {
    const line = captureLine(c.name, c.bytes);
    assert.equal(await loadForTheEditor(c.name, c.bytes), line, c.name);
    if (line === "") assert.equal(await page.inputValue("#line-2"), "phosphor bbs", `${c.name}: the packed advert, DOS's`);
  }
  assert.match(captureLine("RESERVED.COM", cases[3].bytes), /the field after the version is 1, not 0$/);
});

test("a file of up to 16 MB is taken as the command line takes it, and a larger one refused beside the button", async () => {
  await freshPage();
  const block = commandLine(await page.evaluate(() => window.maker.messageText())).advert;
  const program = readFileSync(capture);
  assert.ok(program.length > 1 << 20, "the desktop program is over 1 MB");
  const padded = (size) => Buffer.concat([Buffer.alloc(size - block.length), block]);
  for (const [name, bytes] of [["phosphor-capture", program], ["big.advert", padded(16 << 20)], ["bigger.advert", padded((16 << 20) + 1)]]) {
    const line = captureLine(name, bytes);
    assert.equal(await loadForTheEditor(name, bytes), line, name);
  }
  assert.equal(captureLine("bigger.advert", padded((16 << 20) + 1)), "bigger.advert: larger than 16 MB, more than any file that carries an advert");
});

// On a phone: one column, the preview first, nothing wider than the
// screen, and every control where a finger reaches it.
for (const [width, height] of [[360, 740], [390, 844]]) {
  test(`at ${width} x ${height} on a touch screen: no side scrolling, the preview on top, every control in reach`, async () => {
    const phone = await browser.newPage({ viewport: { width, height }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
                                          acceptDownloads: true });
    phone.on("pageerror", (error) => complaints.push(`uncaught at ${width}: ${error.message}`));
    try {
      await phone.goto(server.url + "make.html");
      await phone.waitForFunction(() => window.maker.ready && window.maker.framesPresented > 0);
      const layout = await phone.evaluate(() => {
        const top = (id) => document.getElementById(id).getBoundingClientRect().top;
        return { scrollWidth: document.documentElement.scrollWidth, viewport: innerWidth,
                 preview: top("preview"), sources: top("sources"), pages: top("pages"), downloads: top("downloads") };
      });
      assert.equal(layout.scrollWidth, layout.viewport, "the page scrolls sideways");
      assert.ok(layout.preview < layout.sources && layout.sources < layout.pages && layout.pages < layout.downloads,
                `the preview on top, then the pages: ${JSON.stringify(layout)}`);
      if (process.env.PHOSPHOR_SCREENSHOTS)
        writeFileSync(join(process.env.PHOSPHOR_SCREENSHOTS, `make-${width}x${height}.png`), await phone.screenshot({ fullPage: true }));

      // Each control, scrolled to, lies within the screen's width, and a
      // tap at its middle lands on it (a file input is its label's).
      const count = await phone.$$eval("main button, main input, main a[href]", (all) => all.length);
      for (let i = 0; i < count; ++i) {
        const control = (await phone.$$("main button, main input, main a[href]"))[i];
        await control.scrollIntoViewIfNeeded();
        const box = await control.boundingBox();
        const what = await control.evaluate((element) => element.id || element.textContent);
        assert.ok(box && box.x >= 0 && box.x + box.width <= width + 0.5 && box.width > 0,
                  `${what} lies outside the screen: ${JSON.stringify(box)}`);
        assert.ok(box.height >= 24, `${what} is ${box.height} px tall, too small for a finger`);
        const hit = await phone.evaluate(([element, x, y]) => {
          const found = document.elementFromPoint(x, y);
          return found === element || element.contains(found) || found?.contains(element);
        }, [control, box.x + box.width / 2, box.y + box.height / 2]);
        assert.ok(hit, `a tap on ${what} lands elsewhere`);
      }

      // Typed by touch, downloaded by a tap.
      await phone.tap("#line-9");
      await phone.fill("#line-9", "by touch");
      await phone.waitForFunction(() => window.maker.messageText().includes("by touch"));
      await phone.tap("#name");
      await phone.fill("#name", "touch");
      const [file] = await Promise.all([phone.waitForEvent("download"), phone.tap("#get-advert")]);
      assert.equal(file.suggestedFilename(), "TOUCH.advert");
    } finally {
      await phone.close();
    }
  });
}

test("every control is reached with Tab and named for screen readers", async () => {
  await freshPage();
  const reached = new Set();
  await page.focus("#builtin");
  // Once round the page: Tab until the focus comes back to where it began.
  for (let i = 0; i < 400; ++i) {
    const id = await page.evaluate(() => document.activeElement.id);
    if (i > 0 && id === "builtin") break;
    reached.add(id);
    await page.keyboard.press("Tab");
  }
  for (const id of ["builtin", "load", "picture", "line-1", "line-24", "name", "get-zip", "get-com", "get-diz", "get-web",
                    "get-advert"])
    assert.ok(reached.has(id), `${id} reached by Tab`);
  const client = await page.context().newCDPSession(page);
  const { nodes } = await client.send("Accessibility.getFullAXTree");
  const named = (role, name) => nodes.some((node) => node.role?.value === role && node.name?.value === name);
  assert.ok(named("textbox", "Page 1, line 1") && named("textbox", "Page 4, line 6"));
  assert.ok(named("button", "Start from the built-in advert"));
  assert.ok(named("button", "MYBBS.COM") && named("button", "MYBBS.ZIP") && named("button", "MYBBS-web.zip"));
  // A keyboard-only user downloads with Enter.
  await page.focus("#get-advert");
  const [file] = await Promise.all([page.waitForEvent("download"), page.keyboard.press("Enter")]);
  assert.equal(file.suggestedFilename(), "MYBBS.advert");
});

for (const [browserThat, setUp, expected] of [
  ["cannot compile the phosphor.wasm it is served", (opened) => serveUncompilable(opened, "phosphor.wasm"),
   `This browser cannot compile phosphor.wasm: the maker needs WebAssembly with SIMD, as in ${browsersThatWork}.`],
  ["cannot compile the maker.wasm it is served", (opened) => serveUncompilable(opened, "maker.wasm"),
   `This browser cannot compile maker.wasm: the maker needs WebAssembly with SIMD, as in ${browsersThatWork}.`],
  ["has WebAssembly without SIMD", withoutSimd,
   `This browser's WebAssembly has no SIMD, which the maker needs: ${browsersThatWork} have it.`],
]) {
  test(`a browser that ${browserThat} is told under the preview what the maker needs and which browsers have it`, async () => {
    const opened = await browser.newPage();
    try {
      await setUp(opened);
      await opened.goto(server.url + "make.html");
      await opened.waitForFunction((text) => document.getElementById("status").textContent === text, expected,
                                   { timeout: 10000 }).catch(async () => {
        assert.fail(`the preview says: ${JSON.stringify(await opened.textContent("#status"))}`);
      });
      assert.equal(await opened.evaluate(() => window.maker.framesPresented), 0);
    } finally {
      await opened.close();
    }
  });
}

test("the page says nothing in the console", () => {
  assert.deepEqual(complaints, []);
});
