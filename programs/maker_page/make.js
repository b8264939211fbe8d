// The advert maker: the message's pages and the picture are edited
// here, checked by phosphor-make's own rules (maker.wasm), run live in the
// intro (phosphor.wasm with the advert written into it) and made into the
// files phosphor-make writes, the archives as phosphor-make --zip writes
// them (zip.js and pako, loaded when first asked for). Nothing leaves the
// browser.
//
// The page's parts, each a section of make.html with its code below: the
// message (its pages of lines), the picture, the preview, the files and
// their name, and loading. A new control goes into its section there and
// its code into the part here.

// The message's shape, the font's characters, the sizes of the picture and
// the screen, the key that ends the intro and the page's files, as the
// module has them.
let pages, linesPerPage, linePositions, shownPositions, glyphWidth, glyphHeight;
let pictureWidth, pictureHeight, pictureBytes, screenWidth, screenHeight;
let fontCharacters, pageFiles;

const $ = (id) => document.getElementById(id);
const messageSection = $("pages");
const status = $("status");
// The pages being edited, each { set, lines: [{ input, canvas, reason }] };
// inputs, canvases and reasons list every line's of all the pages in turn.
let editorPages = [];
let inputs = [];
let canvases = [];
let reasons = [];

let maker = null;
let introWasm = null;   // the intro's module, with the built-in advert
let dosProgram = null;  // PHOSPHOR.COM, with the built-in advert
let pictureName = "picture.png";

// ---- the module's buffers ----------------------------------------------
function put(bytes) {
  const at = maker._maker_input(bytes.length);
  if (!at) throw new Error("more than the module takes");
  maker.HEAPU8.set(bytes, at);
}
function output() {
  return maker.HEAPU8.slice(maker._maker_output(), maker._maker_output() + maker._maker_output_size());
}
// A text into the input buffer, as UTF-8; its length in bytes.
function putText(value) {
  const bytes = new TextEncoder().encode(value);
  put(bytes);
  return bytes.length;
}
const text = () => maker.UTF8ToString(maker._maker_text());
const diagnostic = () => maker.UTF8ToString(maker._maker_diagnostic());

// ---- what the browser needs ---------------------------------------------
// Both modules are WebAssembly with SIMD, which the browsers below and older
// cannot compile. The smallest module that makes a SIMD vector tells.
const browsers = "Chrome 91, Firefox 89, Safari 16.4 or later";
const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 22, 1, 20,
  0, 253, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11]);
// A fault of the browser's, said as it is, not as a failure of the maker.
class BrowserLacks extends Error {}
const cannotCompile = (file) =>
  new BrowserLacks(`This browser cannot compile ${file}: the maker needs WebAssembly with SIMD, as in ${browsers}.`);

// ---- the message -------------------------------------------------------
function build() {
  const layout = maker._maker_layout() >> 2;
  [pages, linesPerPage, linePositions, shownPositions, glyphWidth, glyphHeight, pictureWidth, pictureHeight,
   screenWidth, screenHeight] = maker.HEAP32.subarray(layout, layout + 10);
  pictureBytes = pictureWidth * pictureHeight;
  fontCharacters = maker.UTF8ToString(maker._maker_font_characters());
  pageFiles = maker.UTF8ToString(maker._maker_page_files()).split(" ");
  Object.assign($("picture-canvas"), { width: pictureWidth, height: pictureHeight });
  Object.assign(preview, { width: screenWidth, height: screenHeight });
  $("add-page").addEventListener("click", () => changeShape(() => addPage([""])));
  $("remove-page").addEventListener("click", () => changeShape(() => editorPages.pop().set.remove()));
}

// One line's field, its drawing and the place of its fault.
function lineRow(value) {
  const row = document.createElement("div");
  row.className = "line";
  const input = document.createElement("input");
  input.type = "text";
  // The bar that places a line exactly comes before its positions.
  input.maxLength = linePositions + 1;
  input.spellcheck = false;
  input.autocomplete = "off";
  input.value = value;
  const reason = document.createElement("p");
  reason.className = "reason";
  const canvas = document.createElement("canvas");
  canvas.width = shownPositions * glyphWidth;
  canvas.height = glyphHeight;
  canvas.setAttribute("aria-hidden", "true");
  input.addEventListener("beforeinput", refuseUntypeable);
  input.addEventListener("input", () => {
    const lower = input.value.toLowerCase();
    const lowered = lower !== input.value;
    if (lowered) {
      const at = input.selectionStart;
      input.value = lower;
      input.setSelectionRange(at, at);
    }
    edited();
    if (lowered) status.textContent = (status.textContent + " The font has no capitals: they are typed as lowercase.").trim();
  });
  row.append(input, canvas);
  return { row, input, canvas, reason };
}

// A page of these lines at the end of the editor, with its buttons.
function addPage(values) {
  const set = document.createElement("fieldset");
  const legend = document.createElement("legend");
  set.append(legend);
  const buttons = document.createElement("div");
  buttons.className = "buttons page-buttons";
  const add = document.createElement("button");
  add.type = "button";
  add.className = "add-line";
  add.textContent = "Add a line";
  const remove = document.createElement("button");
  remove.type = "button";
  remove.className = "remove-line";
  remove.textContent = "Remove the last line";
  buttons.append(add, remove);
  set.append(buttons);
  const page = { set, lines: [], add, remove };
  const addLine = (value) => {
    const line = lineRow(value);
    set.insertBefore(line.row, buttons);
    set.insertBefore(line.reason, buttons);
    page.lines.push(line);
  };
  add.addEventListener("click", () => changeShape(() => addLine("")));
  remove.addEventListener("click", () => changeShape(() => {
    const line = page.lines.pop();
    line.row.remove();
    line.reason.remove();
  }));
  values.forEach(addLine);
  editorPages.push(page);
  messageSection.append(set);
}

// The lists, names and buttons after the pages or their lines changed: the
// lines are numbered through all the pages (line-1, line-2, ...).
function renumber() {
  inputs = [];
  canvases = [];
  reasons = [];
  editorPages.forEach((page, p) => {
    page.set.querySelector("legend").textContent = "Page " + (p + 1);
    page.lines.forEach((line, l) => {
      line.input.id = "line-" + (inputs.length + 1);
      line.input.setAttribute("aria-label", "Page " + (p + 1) + ", line " + (l + 1));
      line.reason.id = line.input.id + "-reason";
      line.input.setAttribute("aria-describedby", line.reason.id);
      inputs.push(line.input);
      canvases.push(line.canvas);
      reasons.push(line.reason);
    });
    page.add.disabled = page.lines.length >= linesPerPage;
    page.remove.disabled = page.lines.length <= 1;
  });
  $("add-page").disabled = editorPages.length >= pages;
  $("remove-page").disabled = editorPages.length <= 1;
}

// The editor for these pages of lines.
function setPages(pagesOfLines) {
  for (const page of editorPages) page.set.remove();
  editorPages = [];
  pagesOfLines.forEach(addPage);
  renumber();
}

// A page or a line added or removed: the preview follows.
function changeShape(change) {
  change();
  renumber();
  edited();
}

// "a-z 0-9 ! - / ." for the font's characters: runs of three or more
// consecutive ones shortened.
function characterRuns(characters) {
  const runs = [];
  for (let i = 0; i < characters.length;) {
    let j = i;
    while (j + 1 < characters.length && characters.charCodeAt(j + 1) === characters.charCodeAt(j) + 1) ++j;
    runs.push(j - i >= 2 ? characters[i] + "-" + characters[j] : characters.slice(i, j + 1).split("").join(" "));
    i = j + 1;
  }
  return runs.join(" ");
}

// Characters the font lacks are not taken; capitals are, as lowercase. A
// line holds the font's characters, spaces and the bar that places it.
function refuseUntypeable(event) {
  if (event.data == null) return;
  const lacking = [...event.data.toLowerCase()].find((c) => c !== " " && c !== "|" && !fontCharacters.includes(c));
  if (lacking !== undefined) {
    event.preventDefault();
    status.textContent = "The font has no " + JSON.stringify(lacking) + ": only " + characterRuns(fontCharacters) + " and the space.";
  }
}

// The lines being edited, each ended by a line feed, a line of a lone form
// feed between two pages: the module puts the page headers of the text
// form around them.
const editedLines = () =>
  editorPages.map((page) => page.lines.map((line) => line.input.value + "\n").join("")).join("\f\n");
// The text form phosphor-make's --message reads, as the module writes it.
function messageText() {
  maker._maker_text_of_lines(putText(editedLines()));
  return text();
}

function fillMessage() {
  maker._maker_message_lines();
  setPages(text().split("\f\n").map((page) => page.split("\n").slice(0, -1)));
}

// Each line drawn with the glyphs of the picture's font strip, where the
// text form puts it (the module places it and draws its ink).
function drawLines() {
  inputs.forEach((input, i) => {
    const canvas = canvases[i];
    const context = canvas.getContext("2d");
    const image = context.createImageData(canvas.width, canvas.height);
    const ink = maker._maker_line_ink(putText(input.value));
    const pixels = maker.HEAPU8.subarray(ink, ink + canvas.width * canvas.height);
    pixels.forEach((on, p) => { if (on) image.data.set([255, 255, 255, 255], p * 4); });
    context.putImageData(image, 0, 0);
  });
}

// ---- checking an edit --------------------------------------------------
let lastGood = true;
function markBroken(input, reason) {
  input.parentElement.classList.add("broken");
  input.setAttribute("aria-invalid", "true");
  reasons[inputs.indexOf(input)].textContent = reason;
}
function edited() {
  for (const input of inputs) input.parentElement.classList.remove("broken"), input.removeAttribute("aria-invalid");
  for (const reason of reasons) reason.textContent = "";
  const ok = maker.ccall("maker_set_message", "number", ["number", "string"], [putText(messageText()), "message.txt"]);
  if (!ok) {
    // The first fault of the message, which may lie in how the lines go
    // together (the board's name, the date), then every line that breaks a
    // rule alone.
    markBroken(inputs[maker._maker_diagnostic_message_line()] || inputs[0], diagnostic());
    inputs.forEach((input, i) => {
      if (!maker.ccall("maker_check_line", "number", ["number", "number", "string"], [putText(input.value), i, "message.txt"]))
        markBroken(input, diagnostic());
    });
    status.textContent = "The preview keeps the last advert that kept the rules.";
  }
  drawLines();
  lastGood = Boolean(ok);
  if (ok) {
    status.textContent = "";
    restartPreview();
  }
  return ok;
}

// ---- the picture -------------------------------------------------------
// The picture in the colours the intro shows it in (the module converts
// the palette's 6-bit levels as the VGA's DAC does).
function drawPicture() {
  const context = $("picture-canvas").getContext("2d");
  const image = context.createImageData(pictureWidth, pictureHeight);
  image.data.set(maker.HEAPU8.subarray(maker._maker_picture_rgba(), maker._maker_picture_rgba() + 4 * pictureBytes));
  context.putImageData(image, 0, 0);
}

// A PNG's palette indices and its colour table, read by phosphor-make's
// own code (maker.wasm) around the browser's inflate, without any colour
// conversion; a refusal is phosphor-make's line.
async function decodePng(bytes, name) {
  put(bytes);
  const most = maker.ccall("maker_png_stream", "number", ["number", "string"], [bytes.length, name]);
  if (!most) return { error: diagnostic() };
  // One byte more than the picture takes is enough to show that it has too much.
  const inflated = new Uint8Array(most + 1);
  let size = 0;
  try {
    const reader = new Blob([output()]).stream().pipeThrough(new DecompressionStream("deflate")).getReader();
    for (let part; size < inflated.length && !(part = await reader.read()).done;) {
      const piece = part.value.subarray(0, inflated.length - size);
      inflated.set(piece, size);
      size += piece.length;
    }
    if (size === inflated.length) reader.cancel().catch(() => {});
  } catch (e) {
    size = -1;
  }
  const input = new Uint8Array(bytes.length + Math.max(size, 0));
  input.set(bytes);
  input.set(inflated.subarray(0, Math.max(size, 0)), bytes.length);
  put(input);
  if (!maker.ccall("maker_png_pixels", "number", ["number", "number", "string"], [bytes.length, size, name]))
    return { error: diagnostic() };
  const at = maker._maker_png_indices(), colours = maker._maker_png_colours();
  return { pixels: maker.HEAPU8.slice(at, at + pictureBytes), colours: maker.HEAPU8.slice(colours, colours + 3 * maker._maker_png_colour_count()) };
}

// The stream of a PNG inflated by the browser, at most `most` + 1 bytes
// (one more than the pixels take shows that there is too much); -1 when it
// does not inflate.
async function inflated(stream, most) {
  const out = new Uint8Array(most + 1);
  let size = 0;
  try {
    const reader = new Blob([stream]).stream().pipeThrough(new DecompressionStream("deflate")).getReader();
    for (let part; size < out.length && !(part = await reader.read()).done;) {
      const piece = part.value.subarray(0, out.length - size);
      out.set(piece, size);
      size += piece.length;
    }
    if (size === out.length) reader.cancel().catch(() => {});
  } catch (e) {
    return { size: -1, bytes: out.subarray(0, 0) };
  }
  return { size, bytes: out.subarray(0, size) };
}

// ---- the logo ------------------------------------------------------------
// A logo of any size and kind of PNG, read and fitted by phosphor-make's
// own code with its options; the options fit the last one again.
let logoLoaded = false;
// libjpeg-turbo's decoder, fetched with the first JPEG: the page's start
// does not wait for it.
let jpegDecoder = null;
function loadJpegDecoder() {
  jpegDecoder ??= new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = "libjpegturbowasm_decode.js";
    script.onload = () => globalThis.libjpegturbowasm_decode().then(resolve, reject);
    script.onerror = () => reject(new Error("cannot fetch libjpegturbowasm_decode.js"));
    document.head.appendChild(script);
  });
  return jpegDecoder;
}
// A JPEG's pixels as RGBA, grey copied to red, green and blue.
async function decodeJpeg(bytes) {
  const codec = await loadJpegDecoder();
  const decoder = new codec.JPEGDecoder();
  try {
    decoder.getEncodedBuffer(bytes.length).set(bytes);
    decoder.decode();
    const info = decoder.getFrameInfo();
    const decoded = decoder.getDecodedBuffer();
    const n = info.width * info.height, c = info.componentCount;
    if (c !== 1 && c !== 3) throw new Error(`a JPEG of ${c} components (CMYK?) is not taken`);
    const rgba = new Uint8Array(4 * n);
    for (let i = 0; i < n; ++i) {
      for (let k = 0; k < 3; ++k) rgba[4 * i + k] = decoded[c * i + (c === 1 ? 0 : k)];
      rgba[4 * i + 3] = 255;
    }
    return { width: info.width, height: info.height, rgba };
  } finally {
    decoder.delete();
  }
}
const isJpeg = (bytes) => bytes.length > 2 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff;

async function loadLogo(bytes, name) {
  const problem = $("logo-problem");
  problem.textContent = "";
  if (isJpeg(bytes)) {
    let image;
    try {
      image = await decodeJpeg(bytes);
      put(image.rgba);
    } catch (error) {
      return void (problem.textContent = `${name}: damaged JPEG file: ${error.message ?? error}`);
    }
    if (!maker.ccall("maker_logo_rgba", "number", ["number", "number", "string"], [image.width, image.height, name]))
      return void (problem.textContent = diagnostic());
    logoLoaded = true;
    return fitLogo();
  }
  put(bytes);
  const most = maker.ccall("maker_logo_stream", "number", ["number", "string"], [bytes.length, name]);
  if (!most) return void (problem.textContent = diagnostic());
  const pixels = await inflated(output(), most);
  const input = new Uint8Array(bytes.length + pixels.bytes.length);
  input.set(bytes);
  input.set(pixels.bytes, bytes.length);
  try {
    put(input);
  } catch (e) {
    return void (problem.textContent = `${name}: too large a picture for the page`);
  }
  if (!maker.ccall("maker_logo_pixels", "number", ["number", "number", "string"], [bytes.length, pixels.size, name]))
    return void (problem.textContent = diagnostic());
  logoLoaded = true;
  return fitLogo();
}
function fitLogo() {
  const problem = $("logo-problem");
  problem.textContent = "";
  if (!logoLoaded) return tintOnly();
  const ok = maker.ccall("maker_fit_logo", "number", ["number", "number", "string", "string"],
    [$("logo-squash").checked ? 1 : 0, Number($("logo-dither").value), $("logo-background").value.trim(), $("logo-tint").value]);
  if (!ok) return void (problem.textContent = diagnostic());
  drawPicture();
  drawLines();
  restartPreview();
}
// Without a logo, the tint alone changes.
function tintOnly() {
  maker.ccall("maker_set_tint", "number", ["string"], [$("logo-tint").value]);
  restartPreview();
}

async function loadPicture(bytes, name) {
  const problem = $("picture-problem");
  problem.textContent = "";
  listFaults([], 0);
  const decoded = await decodePng(bytes, name);
  if (decoded.error) {
    problem.textContent = decoded.error;
    return false;
  }
  const ok = maker.ccall("maker_set_png_picture", "number", ["string"], [name]);
  if (!ok) {
    problem.textContent = diagnostic();
    // The picture shown is the one refused, its broken pixels marked.
    const faults = pixelFaults();
    listFaults(faults, maker._maker_pixel_fault_count());
    drawRefused(decoded, faults);
    return false;
  }
  pictureName = name;
  drawPicture();
  drawLines();
  restartPreview();
  // A picture without a second strip gets the maker's, as phosphor-make notes.
  if (ok === 2) status.textContent = name + ": " + maker.UTF8ToString(maker._maker_second_strip_note()) + ".";
  return true;
}
// The picture refused, in its file's colours, each pixel that breaks a rule
// marked with a square around it.
function drawRefused(decoded, marks) {
  const canvas = $("picture-canvas");
  const context = canvas.getContext("2d");
  const image = context.createImageData(pictureWidth, pictureHeight);
  for (let i = 0; i < pictureBytes; ++i) {
    const c = decoded.pixels[i] * 3;
    image.data.set([decoded.colours[c] || 0, decoded.colours[c + 1] || 0, decoded.colours[c + 2] || 0, 255], i * 4);
  }
  context.putImageData(image, 0, 0);
  context.strokeStyle = "#f0f";
  context.lineWidth = 1;
  for (const mark of marks) context.strokeRect(mark.x - 2.5, mark.y - 2.5, 6, 6);
}

// Every pixel of the refused picture that breaks a rule, listed below it;
// the first is the line phosphor-make gives.
function pixelFaults() {
  const faults = [];
  for (let i = 0; i < maker._maker_pixel_faults_listed(); ++i)
    faults.push({ x: maker._maker_pixel_fault_x(i), y: maker._maker_pixel_fault_y(i), text: maker.UTF8ToString(maker._maker_pixel_fault_text(i)) });
  return faults;
}
function listFaults(faults, count) {
  const list = $("picture-faults");
  list.replaceChildren(...(count > 1 ? faults : []).map((fault) => {
    const item = document.createElement("li");
    item.textContent = fault.text;
    return item;
  }));
  if (count > faults.length && count > 1) {
    const more = document.createElement("li");
    more.textContent = "and " + (count - faults.length) + " more";
    list.append(more);
  }
}

// ---- the preview -------------------------------------------------------
let intro = null, generation = 0, restartTimer = 0;
const preview = $("preview");
function restartPreview() {
  clearTimeout(restartTimer);
  restartTimer = setTimeout(startIntro, 0);
}
function introWithAdvert() {
  put(introWasm);
  if (!maker.ccall("maker_make_program", "number", ["number", "number", "string"], [introWasm.length, 0, "phosphor.wasm"]))
    throw new Error(diagnostic());
  return output();
}
function startIntro() {
  const wasm = introWithAdvert();
  if (!WebAssembly.validate(wasm)) {
    status.textContent = cannotCompile("phosphor.wasm").message;
    return;
  }
  const mine = ++generation;
  // The old run, asleep until a paint wakes it, is dropped: only the run
  // the preview shows is woken.
  const canvas = document.createElement("canvas");
  canvas.width = screenWidth;
  canvas.height = screenHeight;
  canvas.getContext("2d", { alpha: false, willReadFrequently: true });
  createPhosphor({ canvas, wasmBinary: wasm }).then((module) => {
    if (mine !== generation) return;
    intro = module;
    shown = -1;
    previewFrame = 0;
    window.maker.previewStarted = performance.now();
    const run = () => module.ccall("phosphor_run", "number", [], [], { async: true }).then(() => {
      if (module === intro) run();
    });
    run();
  }, (error) => {
    if (mine === generation) status.textContent = "The preview could not start: " + error.message;
  });
}
// At each paint the intro runs the frames then due; the module draws its
// screen into its canvas when asked; the preview shows frame previewFrame.
let shown = -1, previewFrame = 0;
function copyPreview() {
  if (intro && intro.phosphorPaint) intro.phosphorPaint();
  if (intro && intro.screensDrawn !== shown) {
    shown = intro.screensDrawn;
    intro._phosphor_draw_view(320, 200);
    previewFrame = intro.framesPresented || 0;
    preview.getContext("2d").drawImage(intro.canvas, 0, 0);
  }
  requestAnimationFrame(copyPreview);
}

// ---- files and their name --------------------------------------------------
// The name by phosphor-make's rule for --name (the module's): the name, or
// null with the rule broken shown beside the field.
let nameRule = "";
function programName() {
  const field = $("name");
  const ok = maker.ccall("maker_dos_name", "number", ["string"], [field.value]);
  nameRule = ok ? "" : diagnostic();
  $("name-problem").textContent = nameRule;
  if (ok) field.removeAttribute("aria-invalid");
  else field.setAttribute("aria-invalid", "true");
  return ok ? text() : null;
}
// Each button names the file it writes: NAME as the field makes it.
function nameChanged() {
  const name = programName();
  for (const button of document.querySelectorAll("#downloads button[data-file]")) {
    button.textContent = button.dataset.file.replace("NAME", name || "NAME");
    button.disabled = !name;
  }
}
function makeFiles() {
  const name = programName();
  if (!name) throw new Error(nameRule);
  if (!lastGood) throw new Error("The message breaks a rule: its line is marked.");
  put(dosProgram);
  if (!maker.ccall("maker_make_program", "number", ["number", "number", "string"], [dosProgram.length, 1, "PHOSPHOR.COM"]))
    throw new Error(diagnostic());
  const com = output();
  maker._maker_make_advert();
  const advert = output();
  maker._maker_make_file_id();
  const diz = new TextEncoder().encode(text());
  return { name, com, advert, diz };
}
function save(bytes, file, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type: type || "application/octet-stream" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = file;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
function crc32(bytes) {
  put(bytes);
  return maker._maker_crc32(bytes.length) >>> 0;
}
// The archives' code, zip.js and pako, is fetched the first time an
// archive is made: the page starts without it.
let archivers = null;
function loadArchivers() {
  archivers ??= Promise.all(["pako_deflate.min.js", "zip-core.min.js"].map((file) => new Promise((loaded, failed) => {
    const script = document.createElement("script");
    script.src = file;
    script.onload = loaded;
    script.onerror = () => failed(new Error("The page could not load " + file + "."));
    document.head.append(script);
  })));
  return archivers;
}
// An archive as phosphor-make --zip writes it through libzip, byte for
// byte: each file deflated by pako at the module's level (libzip's
// memLevel, 9), then written by zip.js as it is, with the headers libzip
// writes: version 2.0 needed, made by MS-DOS with libzip's version 6.3, no
// attributes, no extra fields, no data descriptor, and the module's DOS
// date and time (taken from the message, so both sides agree).
async function archive(entries) {
  await loadArchivers();
  const facts = maker._maker_archive_facts() >> 2;
  const [dosDate, dosTime, level] = maker.HEAP32.subarray(facts, facts + 3);
  zip.configure({ useWebWorkers: false });
  const writer = new zip.ZipWriter(new zip.Uint8ArrayWriter(), { keepOrder: true });
  for (const [name, data] of entries) {
    await writer.add(name, new zip.Uint8ArrayReader(pako.deflateRaw(data, { level, memLevel: 9 })), {
      passThrough: true, compressionMethod: 8, level, uncompressedSize: data.length, signature: crc32(data),
      version: 20, versionMadeBy: 63, msDosCompatible: true, externalFileAttributes: 0, internalFileAttributes: 0,
      extendedTimestamp: false, dataDescriptor: false, zip64: false, rawLastModDate: dosDate * 65536 + dosTime,
    });
  }
  return writer.close();
}
// NAME.ZIP, for the boards' file areas: the program and its description.
async function makeZip() {
  const files = makeFiles();
  return { name: files.name, zip: await archive([[files.name + ".COM", files.com], ["FILE_ID.DIZ", files.diz]]) };
}
// The page's link preview shows this advert: drawn by a module of its own,
// the page's phosphor.wasm, as the live preview's module is busy with its run.
async function linkPreview(wasm) {
  if (!WebAssembly.validate(wasm)) throw cannotCompile("phosphor.wasm");
  const module = await createPhosphor({ wasmBinary: wasm });
  if (!module._phosphor_link_preview()) throw new Error("The intro ended before the frame its link preview shows.");
  return png(module.linkPreview);
}
async function png(image) {
  const canvas = new OffscreenCanvas(image.width, image.height);
  canvas.getContext("2d").putImageData(image, 0, 0);
  return new Uint8Array(await (await canvas.convertToBlob({ type: "image/png" })).arrayBuffer());
}
// The page's icons, drawn by the module from this advert's logo.
async function pageIcon(size) {
  maker._maker_icon(size);
  return png(new ImageData(new Uint8ClampedArray(output()), size, size));
}
// NAME-web.zip, for a web site: the intro's page (the module's list of its
// files) with this advert in it, named for its board, as phosphor-make
// writes web/: its words, its module, its link preview and its icons made
// here, the rest as they are.
async function makeWebZip() {
  const name = programName();
  if (!name) throw new Error(nameRule);
  if (!lastGood) throw new Error("The message breaks a rule: its line is marked.");
  const fetched = async (file) => new Uint8Array(await (await fetch(file)).arrayBuffer());
  const page = await fetched("index.html");
  put(page);
  // The board's name and the description as phosphor-make's --board and
  // --description take them; an empty field leaves the text to the message.
  const given = [$("board").value, $("description").value, $("credit").checked ? 1 : 0];
  $("words-problem").textContent = "";
  if (!maker.ccall("maker_make_page", "number", ["number", "string", "string", "number"], [page.length, ...given])) {
    $("words-problem").textContent = diagnostic();
    throw new Error(diagnostic());
  }
  const words = output();
  const wasm = introWithAdvert();
  const sizes = maker._maker_page_icon_sizes() >> 2;
  const [favicon, icon] = maker.HEAP32.subarray(sizes, sizes + 2);
  const made = {
    "index.html": words,
    "phosphor.wasm": wasm,
    "og-image.png": await linkPreview(wasm),
    "favicon.png": await pageIcon(favicon),
    "icon-192.png": await pageIcon(icon),
  };
  const entries = [];
  for (const file of pageFiles) entries.push([file, made[file] || await fetched(file)]);
  return { name, zip: await archive(entries) };
}
function offer(make) {
  return async () => {
    try {
      await make();
    } catch (error) {
      status.textContent = error.message;
    }
  };
}

// ---- loading -----------------------------------------------------------
function loadAdvert(bytes, name) {
  const problem = $("load-problem");
  problem.textContent = "";
  put(bytes);
  if (!maker.ccall("maker_load", "number", ["number", "string"], [bytes.length, name])) {
    problem.textContent = diagnostic();
    return false;
  }
  // A made program or advert keeps its name: KETTLE.COM makes KETTLE.*.
  const base = /^(.*)\.(com|advert)$/i.exec(name);
  if (base) {
    $("name").value = base[1];
    nameChanged();
  }
  fillMessage();
  drawPicture();
  $("picture-problem").textContent = "";
  listFaults([], 0);
  edited();
  return true;
}
function startFromBuiltin() {
  put(introWasm);
  maker.ccall("maker_load", "number", ["number", "string"], [introWasm.length, "phosphor.wasm"]);
  fillMessage();
  drawPicture();
  $("picture-problem").textContent = "";
  listFaults([], 0);
  $("load-problem").textContent = "";
  edited();
}
async function fileBytes(file) {
  return new Uint8Array(await file.arrayBuffer());
}
// A file chosen or dropped: taken as the command line takes it (up to
// 16 MB), or refused beside its button with the command line's line.
async function loadFile(file) {
  const picture = /\.png$/i.test(file.name);
  const problem = $(picture ? "picture-problem" : "load-problem");
  problem.textContent = "";
  try {
    if (!maker.ccall("maker_takes", "number", ["number", "string", "number"], [file.size, file.name, picture ? 1 : 0])) {
      problem.textContent = diagnostic();
      return false;
    }
    const bytes = await fileBytes(file);
    return picture ? await loadPicture(bytes, file.name) : loadAdvert(bytes, file.name);
  } catch (error) {
    problem.textContent = file.name + ": cannot read: " + error.message;
    return false;
  }
}

async function start() {
  if (typeof WebAssembly !== "object") throw new BrowserLacks(`This browser has no WebAssembly, which ${browsers} have.`);
  if (!WebAssembly.validate(simdProbe))
    throw new BrowserLacks(`This browser's WebAssembly has no SIMD, which the maker needs: ${browsers} have it.`);
  const fetched = async (file) => new Uint8Array(await (await fetch(file)).arrayBuffer());
  // The loader says only that it aborted: the file itself tells whether
  // this browser could compile it.
  const makerModule = createMaker().catch(async (error) => {
    throw WebAssembly.validate(await fetched("maker.wasm")) ? error : cannotCompile("maker.wasm");
  });
  [maker, introWasm, dosProgram] = await Promise.all([makerModule, fetched("phosphor.wasm"), fetched("PHOSPHOR.COM")]);
  build();
  startFromBuiltin();
  requestAnimationFrame(copyPreview);
  $("builtin").addEventListener("click", startFromBuiltin);
  for (const id of ["load", "picture"]) {
    $(id).addEventListener("change", async (event) => {
      const file = event.target.files[0];
      if (file) await loadFile(file);
      event.target.value = "";
    });
  }
  $("logo").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (file) await loadLogo(new Uint8Array(await file.arrayBuffer()), file.name);
    event.target.value = "";
  });
  for (const id of ["logo-dither", "logo-squash", "logo-background", "logo-tint"]) $(id).addEventListener("change", fitLogo);
  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", async (event) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) await loadFile(file);
  });
  $("name").addEventListener("input", nameChanged);
  nameChanged();
  $("get-com").addEventListener("click", offer(() => { const f = makeFiles(); save(f.com, f.name + ".COM"); }));
  $("get-advert").addEventListener("click", offer(() => { const f = makeFiles(); save(f.advert, f.name + ".advert"); }));
  $("get-diz").addEventListener("click", offer(() => { const f = makeFiles(); save(f.diz, "FILE_ID.DIZ", "text/plain"); }));
  $("get-zip").addEventListener("click", offer(async () => { const z = await makeZip(); save(z.zip, z.name + ".ZIP", "application/zip"); }));
  $("get-web").addEventListener("click", offer(async () => { const z = await makeWebZip(); save(z.zip, z.name + "-web.zip", "application/zip"); }));
  window.maker.ready = true;
}

// What a test can read and call.
window.maker = {
  ready: false,
  get framesPresented() { return previewFrame; },
  get introCanvas() { return intro ? intro.canvas : null; },
  get generation() { return generation; },
  messageText: () => messageText(),
  picture: () => Array.from(maker.HEAPU8.subarray(maker._maker_picture(), maker._maker_picture() + pictureBytes)),
  loadPicture: (bytes, name) => loadPicture(new Uint8Array(bytes), name),
  loadLogo: (bytes, name) => loadLogo(new Uint8Array(bytes), name),
  loadAdvert: (bytes, name) => loadAdvert(new Uint8Array(bytes), name),
  files: () => { const f = makeFiles(); return { com: Array.from(f.com), advert: Array.from(f.advert), diz: new TextDecoder().decode(f.diz) }; },
  zip: async () => Array.from((await makeZip()).zip),
  webZip: async () => Array.from((await makeWebZip()).zip)
};
start().catch((error) => {
  status.textContent = error instanceof BrowserLacks ? error.message : "The maker could not start: " + error.message;
});
