// The logo fitter built to WebAssembly gives the host build's bytes for
// every test logo: the PNGs read by the page's own reader around node's
// inflate (and equal to libpng's pixels), the JPEGs' pixels handed over as
// the host decoded them, each fitted with its options.
//   node tests/logo_wasm.test.mjs LOGO_WASM_JS PHOSPHOR_LOGO_CHECK
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { inflateSync } from 'node:zlib';

const [moduleArgument, checkTool] = process.argv.slice(2);
const moduleFile = moduleArgument && resolve(moduleArgument);
if (!moduleArgument || !checkTool) {
  console.error('usage: logo_wasm.test.mjs LOGO_WASM_JS PHOSPHOR_LOGO_CHECK');
  process.exit(2);
}

const require = createRequire(import.meta.url);
// The module handed its own bytes: this emscripten's loader would fetch()
// them in a node that has fetch.
const logo = await require(moduleFile)({ wasmBinary: readFileSync(moduleFile.replace(/\.js$/, '.wasm')) });
const area = { width: 320, rows: 64, colours: 32 };
const dithers = { none: 0, ordered: 1, diffuse: 2 };

function copyIn(bytes) {
  const at = logo._malloc(bytes.length);
  logo.HEAPU8.set(bytes, at);
  return at;
}

// Where two RGBA pictures of one size first differ, or null.
function firstPixelDifference(a, b, width) {
  for (let i = 0; i < Math.max(a.length, b.length); ++i)
    if (a[i] !== b[i]) {
      const pixel = i >> 2;
      return `pixel (${pixel % width}, ${Math.floor(pixel / width)}) channel ${i & 3}: host ${b[i]}, module ${a[i]}`;
    }
  return null;
}

// Where two fitted logos first differ, or null.
function firstFittedDifference(module, host) {
  const pixels = area.width * area.rows;
  for (let i = 0; i < Math.max(module.length, host.length); ++i) {
    if (module[i] === host[i]) continue;
    if (i < pixels) return `index at (${i % area.width}, ${Math.floor(i / area.width)}): host ${host[i]}, module ${module[i]}`;
    if (i < pixels + 3 * area.colours) return `colour entry ${Math.floor((i - pixels) / 3)}: host ${host[i]}, module ${module[i]}`;
    return `the logo's box or colour count (byte ${i})`;
  }
  return null;
}

const dir = mkdtempSync(join(tmpdir(), 'phosphor-logo-'));
let passed = 0, failed = 0;
try {
  execFileSync(checkTool, ['cases', dir], { stdio: 'inherit' });
  const names = readdirSync(dir).filter((f) => f.endsWith('.options')).map((f) => f.slice(0, -'.options'.length)).sort();
  if (names.length === 0) throw new Error('phosphor-logo-check wrote no cases');
  for (const name of names) {
    const fault = (() => {
      const pixels = readFileSync(join(dir, `${name}.rgba`));
      const width = pixels[0] | (pixels[1] << 8), height = pixels[2] | (pixels[3] << 8);
      const rgba = pixels.subarray(4);
      const png = readdirSync(dir).includes(`${name}.png`);
      if (png) {
        const file = readFileSync(join(dir, `${name}.png`));
        const at = copyIn(file);
        const read = logo._logo_png_read(at, file.length);
        logo._free(at);
        if (!read) return `the page's reader refused the file: ${logo.UTF8ToString(logo._logo_error())}`;
        const zlib = logo.HEAPU8.slice(logo._logo_png_zlib(), logo._logo_png_zlib() + logo._logo_png_zlib_size());
        const inflated = inflateSync(zlib);
        const data = copyIn(inflated);
        const ok = logo._logo_png_pixels(data, inflated.length);
        logo._free(data);
        if (!ok) return `the page's reader refused the pixels: ${logo.UTF8ToString(logo._logo_error())}`;
        const own = logo.HEAPU8.slice(logo._logo_rgba(), logo._logo_rgba() + rgba.length);
        const difference = firstPixelDifference(own, rgba, width);
        if (difference) return `the page's reader differs from libpng at ${difference}`;
      } else {
        const at = copyIn(rgba);
        logo._logo_set_rgba(width, height, at);
        logo._free(at);
      }
      const [squash, dither, red, green, blue, key] = readFileSync(join(dir, `${name}.options`), 'utf8').trim().split(' ');
      const result = logo._logo_fit(Number(squash), dithers[dither], Number(red), Number(green), Number(blue), Number(key));
      const module = logo.HEAPU8.slice(result, result + logo._logo_fit_size());
      return firstFittedDifference(module, readFileSync(join(dir, `${name}.fitted`)));
    })();
    if (fault) {
      console.log(`not ok - ${name}: ${fault}`);
      ++failed;
    } else {
      console.log(`ok - ${name}`);
      ++passed;
    }
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
