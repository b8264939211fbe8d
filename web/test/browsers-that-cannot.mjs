// Browsers that cannot run the page's WebAssembly, for the page tests: both
// pages must say what is missing and which browsers have it.

// The browsers whose WebAssembly has SIMD, as the pages name them.
export const browsersThatWork = "Chrome 91, Firefox 89, Safari 16.4 or later";

// `file` as the server has it, but for its format's version, which no
// browser takes: a module this browser cannot compile.
export async function serveUncompilable(page, file) {
  await page.route(`**/${file}`, async (route) => {
    const response = await route.fetch();
    const body = await response.body();
    body[4] = 2;
    await route.fulfill({ response, body });
  });
}

// A browser whose WebAssembly has no SIMD: it compiles no module with a
// SIMD instruction, the pages' probe included.
export async function withoutSimd(page) {
  await page.addInitScript(() => { WebAssembly.validate = () => false; });
}
