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
