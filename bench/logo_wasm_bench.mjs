// The logo fitter built to WebAssembly, as the maker page will run it: the
// time of one fit of the tests' 300 x 48 gradient logo and of the
// 1000 x 1000 emblem with each dither, median of 15 after 3 to warm up.
//   node bench/logo_wasm_bench.mjs LOGO_WASM_JS PHOSPHOR_LOGO_CHECK
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const [moduleArgument, checkTool] = process.argv.slice(2);
if (!moduleArgument || !checkTool) {
  console.error('usage: logo_wasm_bench.mjs LOGO_WASM_JS PHOSPHOR_LOGO_CHECK');
  process.exit(2);
}
const moduleFile = resolve(moduleArgument);
const require = createRequire(import.meta.url);
const logo = await require(moduleFile)({ wasmBinary: readFileSync(moduleFile.replace(/\.js$/, '.wasm')) });

const dir = mkdtempSync(join(tmpdir(), 'phosphor-logo-bench-'));
try {
  execFileSync(checkTool, ['cases', dir], { stdio: 'inherit' });
  for (const name of ['gradient', 'larger_than_the_area']) {
    const pixels = readFileSync(join(dir, `${name}.rgba`));
    const width = pixels[0] | (pixels[1] << 8), height = pixels[2] | (pixels[3] << 8);
    const at = logo._malloc(pixels.length - 4);
    logo.HEAPU8.set(pixels.subarray(4), at);
    logo._logo_set_rgba(width, height, at);
    logo._free(at);
    for (const [dither, label] of [[0, 'none'], [1, 'ordered'], [2, 'diffuse']]) {
      const times = [];
      for (let i = 0; i < 18; ++i) {
        const start = performance.now();
        logo._logo_fit(1, dither, 0, 0, 0, 0);
        if (i >= 3) times.push(performance.now() - start);
      }
      times.sort((a, b) => a - b);
      console.log(`${width}x${height}, dither ${label}: ${times[7].toFixed(2)} ms (${times[0].toFixed(2)}-${times[14].toFixed(2)})`);
    }
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
