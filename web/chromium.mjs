// The headless Chromium the page's tests and measurements drive: the one on
// PATH (or $CHROMIUM), started without the background work (updates, sync,
// network probes) that would add to what the page itself costs or does.
import { accessSync, constants } from "node:fs";
import { delimiter, join } from "node:path";

// Users' browsers live in different places; take the one on PATH.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    for (const dir of (process.env.PATH ?? "").split(delimiter)) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch {}
    }
  }
  throw new Error("no chromium on PATH (set CHROMIUM to its path)");
}

// Options for playwright's chromium.launch or launchServer, with `extraArgs`
// after the common flags.
export function launchOptions(extraArgs = []) {
  return {
    executablePath: findChromium(),
    args: ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update",
           "--disable-sync", "--disable-quic", ...extraArgs],
  };
}

// A screenshot of the part of the page given, as RGBA rows, decoded by the
// browser: { png, width, rgba }.
export async function screenshotPixels(page, clip) {
  const png = await page.screenshot({ clip });
  const { width, data } = await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d", { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    const rgba = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let text = "";
    for (let i = 0; i < rgba.length; i += 0x8000) text += String.fromCharCode(...rgba.subarray(i, i + 0x8000));
    return { width: bitmap.width, data: btoa(text) };
  }, png.toString("base64"));
  return { png, width, rgba: new Uint8Array(Buffer.from(data, "base64")) };
}
