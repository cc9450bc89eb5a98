// Browser tests of the web build: Debian's chromium, headless, with WebGL 2 on the software
// rasteriser, driven through puppeteer-core. The site is served by a small server of our own, so
// a test can cut the network by stopping it.
//   node run.mjs --site build/web/site --native build/dev/app/brickyard [--only NAME] [--shot FILE]
//   node run.mjs --site ... --native build/release/app/brickyard --measure   (figures, no tests)
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 && i + 1 < argv.length ? argv[i + 1] : fallback;
};
const site = path.resolve(option("--site", "build/web/site"));
const native = option("--native", "");
const only = option("--only", "");
const shotFile = option("--shot", "");
const palette = JSON.parse(fs.readFileSync(new URL("../../assets/palettes/default.palette.json", import.meta.url)))
  .Colors.map((c) => c.slice(0, 3).map((v) => v * 255));

// --- a static server that can be switched off ---------------------------------------------------
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".png": "image/png", ".webmanifest": "application/manifest+json" };
function serve() {
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    let file = decodeURIComponent(new URL(req.url, "http://x").pathname);
    if (file.endsWith("/")) file += "index.html";
    const full = path.join(site, path.normalize(file));
    if (!full.startsWith(site) || !fs.existsSync(full) || fs.statSync(full).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": types[path.extname(full)] || "application/octet-stream", "Cache-Control": "no-cache" });
    fs.createReadStream(full).pipe(res);
  });
  server.on("connection", (s) => { sockets.add(s); s.on("close", () => sockets.delete(s)); });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    stop: () => new Promise((done) => { for (const s of sockets) s.destroy(); server.close(() => done()); }),
  })));
}

// --- screenshots: a PNG decoder just big enough for chromium's own pictures ----------------------
function decodePng(buffer) {
  let width = 0, height = 0, bpp = 4;
  const idat = [];
  for (let at = 8; at < buffer.length;) {
    const length = buffer.readUInt32BE(at), kind = buffer.toString("latin1", at + 4, at + 8);
    const data = buffer.subarray(at + 8, at + 8 + length);
    if (kind === "IHDR") { width = data.readUInt32BE(0); height = data.readUInt32BE(4); bpp = data[9] === 6 ? 4 : 3; }
    if (kind === "IDAT") idat.push(data);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * bpp, out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? line[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const add = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[i] = (line[i] + add) & 255;
    }
    for (let x = 0; x < width; ++x) line.copy(out, (y * width + x) * 4, x * bpp, x * bpp + 3), out[(y * width + x) * 4 + 3] = 255;
    prev = line;
  }
  return { width, height, rgba: out };
}
function share(frame, colour, tolerance, y0 = 0, y1 = frame.height) {
  let hits = 0;
  for (let y = y0; y < y1; ++y) {
    for (let x = 0; x < frame.width; ++x) {
      const i = (y * frame.width + x) * 4;
      const d = Math.hypot(frame.rgba[i] - colour[0], frame.rgba[i + 1] - colour[1], frame.rgba[i + 2] - colour[2]);
      if (d <= tolerance * 255) ++hits;
    }
  }
  return hits / (frame.width * (y1 - y0));
}

// --- helpers -------------------------------------------------------------------------------------
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(page, test, what, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (await page.evaluate(test).catch(() => false)) return;
    await sleep(100);
  }
  throw new Error(`timed out after ${seconds} s waiting for ${what}`);
}
const state = (page) => page.evaluate(() => window.brickyard.state());

async function launch() {
  const args = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--window-size=540,960",
    "--autoplay-policy=no-user-gesture-required", "--mute-audio"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // chromium refuses root otherwise
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "brickyard-chromium-"));
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", args,
    userDataDir: profile, defaultViewport: { width: 540, height: 960, deviceScaleFactor: 1, hasTouch: true, isMobile: true } });
  browser.profile = profile;
  return browser;
}
/// A page whose console errors and warnings from the site are collected in page.problems.
async function open(browser, url) {
  const page = await browser.newPage();
  page.problems = [];
  page.on("console", (m) => {
    const where = m.location() && m.location().url ? m.location().url : "";
    const ours = where === "" || where.startsWith(url.split("?")[0].replace(/[^/]*$/, ""));
    // The browser's own notice that SDL's sound output uses a deprecated node is not ours to fix.
    const browserNotice = /ScriptProcessorNode is deprecated/.test(m.text());
    if ((m.type() === "error" || m.type() === "warn" || m.type() === "warning") && ours && !browserNotice)
      page.problems.push(`${m.type()}: ${m.text()}`);
  });
  page.on("pageerror", (e) => page.problems.push(`page error: ${e.message}`));
  await page.goto(url, { waitUntil: "load" });
  return page;
}
function nativeLines(seed, levels) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "brickyard-native-"));
  try {
    const out = execFileSync(native, ["--headless", "--autoplay", "--levels", String(levels), "--seed", String(seed), "--data-dir", dir],
      { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"], maxBuffer: 1 << 24 });
    return out.split("\n").filter((l) => l.startsWith("{"));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// --- the tests -----------------------------------------------------------------------------------
const tests = {
  async "the page loads without errors and the canvas shows the arena"(browser, server) {
    const page = await open(browser, server.url);
    await until(page, () => window.brickyard.frames > 60, "60 frames");
    const frame = decodePng(Buffer.from(await page.screenshot({ type: "png" })));
    if (shotFile) fs.writeFileSync(shotFile, await page.screenshot({ type: "png" }));
    const distinct = new Set();
    for (let i = 0; i < frame.rgba.length; i += 4) distinct.add((frame.rgba[i] >> 4) << 8 | (frame.rgba[i + 1] >> 4) << 4 | frame.rgba[i + 2] >> 4);
    if (distinct.size <= 200) throw new Error(`the picture looks flat (${distinct.size} colours)`);
    const y0 = Math.floor(frame.height / 3), y1 = Math.floor(frame.height * 5 / 6);
    for (const c of palette) {
      const s = share(frame, c, 0.15, y0, y1) + share(frame, c.map((v) => v * 0.7), 0.12, y0, y1);
      if (s <= 0.002) throw new Error(`no bricks of colour ${c.map(Math.round)} in the arena (${s})`);
    }
    // The canvas follows the window: a phone turned or a browser bar hidden.
    await page.setViewport({ width: 400, height: 720, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
    await until(page, () => { const c = document.getElementById("canvas"); return c.width === 800 && c.height === 1440; },
      "the canvas to take the new size at the pixel ratio", 20);
    if (page.problems.length) throw new Error(page.problems.join("\n"));
    await page.close();
  },

  async "a touch tap starts play and a touch drag moves the player"(browser, server) {
    const page = await open(browser, server.url + "?data=memory");
    await until(page, () => window.brickyard.frames > 30, "30 frames");
    if ((await state(page)).started) throw new Error("play started before the tap");
    await page.touchscreen.tap(270, 600);
    await until(page, () => window.brickyard.state().started, "the tap to start play", 10);
    const before = (await state(page)).player;
    // A drag up from the middle: the floating joystick pushes the character forward.
    await page.touchscreen.touchStart(270, 700);
    for (let i = 1; i <= 10; ++i) { await page.touchscreen.touchMove(270, 700 - 12 * i); await sleep(30); }
    await sleep(1500);
    const after = (await state(page)).player;
    await page.touchscreen.touchEnd();
    const moved = Math.hypot(after[0] - before[0], after[2] - before[2]);
    if (!(moved > 1)) throw new Error(`the player moved ${moved} units: ${before} -> ${after}`);
    if (page.problems.length) throw new Error(page.problems.join("\n"));
    await page.close();
  },

  async "after a won level a reload finds the store's text"(browser, server) {
    const page = await open(browser, server.url + "?headless&autoplay&levels=1&seed=1&data=keep");
    await until(page, () => window.brickyard.exitCode !== null, "the level's end", 240);
    const line = JSON.parse((await page.evaluate(() => window.brickyard.lines))[0]);
    if (line.result !== "win") throw new Error(`seed 1 was expected to win its first level: ${JSON.stringify(line)}`);
    await until(page, () => window.brickyard.persisted !== null, "the save to reach IndexedDB", 10);
    await page.goto(server.url, { waitUntil: "load" });
    await until(page, () => window.brickyard.frames > 5, "the reloaded game");
    const prefs = JSON.parse(await page.evaluate(() => FS.readFile("/data/prefs.json", { encoding: "utf8" })));
    // What the desktop game writes after its first won level, plus the second start's counter.
    const expected = '{"s":"","i":"levelCount&2|level&2|indexBuild&1","f":""}';
    if (prefs.SaveData !== expected) throw new Error(`SaveData is ${prefs.SaveData}, expected ${expected}`);
    await page.close();
  },

  async "the headless query prints the native build's lines"(browser, server) {
    if (!native) throw new Error("no native executable given (--native)");
    for (const seed of [1, 3]) {
      const expected = nativeLines(seed, 3);
      const page = await open(browser, server.url + `?headless&autoplay&levels=3&seed=${seed}`);
      await until(page, () => window.brickyard.exitCode !== null, `seed ${seed}'s three levels`, 600);
      const got = await page.evaluate(() => window.brickyard.lines);
      const code = await page.evaluate(() => window.brickyard.exitCode);
      await page.close();
      if (code !== 0) throw new Error(`seed ${seed}: exit code ${code}`);
      if (JSON.stringify(got) !== JSON.stringify(expected))
        throw new Error(`seed ${seed}: the lines differ\n browser: ${got.join("\n          ")}\n native:  ${expected.join("\n          ")}`);
    }
  },

  async "once loaded the game plays offline"(browser, server) {
    const page = await open(browser, server.url + "?data=memory");
    await page.evaluate(() => navigator.serviceWorker.ready);
    await until(page, () => navigator.serviceWorker.controller !== null || window.brickyard.frames > 0, "the service worker", 30);
    await until(page, () => window.brickyard.frames > 10, "10 frames");
    await server.stop();
    await page.reload({ waitUntil: "load" });
    await until(page, () => window.brickyard.frames > 30, "30 frames without a network", 60);
    await page.touchscreen.tap(270, 600);
    await until(page, () => window.brickyard.state().started, "the tap to start play offline", 10);
    await page.close();
  },
};

// --- figures: site size, time to the first frame, headless speed against native ----------------
async function measure() {
  let raw = 0, packed = 0;
  for (const name of fs.readdirSync(site)) {
    const bytes = fs.readFileSync(path.join(site, name));
    raw += bytes.length;
    packed += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  console.log(`site: ${(raw / 1e6).toFixed(2)} MB raw, ${(packed / 1e6).toFixed(2)} MB gzip -9`);
  const browser = await launch();
  const server = await serve();
  try {
    const firsts = [];
    for (let i = 0; i < 3; ++i) {
      const page = await browser.newPage();
      await page.goto(server.url + `?data=memory&n=${i}`, { waitUntil: "load" });
      await until(page, () => window.brickyard.firstFrameMs !== null, "the first frame");
      firsts.push(await page.evaluate(() => window.brickyard.firstFrameMs));
      await page.close();
    }
    console.log(`first frame after navigation: ${firsts.map((t) => t.toFixed(0)).join(", ")} ms`);
    const levels = Number(option("--levels", "1"));
    const page = await browser.newPage();
    await page.goto(server.url + `?headless&autoplay&levels=${levels}&seed=1&max-seconds=900`, { waitUntil: "load" });
    await until(page, () => window.Module && window.Module.calledRun, "the game to start");
    const t0 = await page.evaluate(() => performance.now());
    await until(page, () => window.brickyard.exitCode !== null, "the headless levels", 900);
    const wall = ((await page.evaluate(() => performance.now())) - t0) / 1000;
    const lines = await page.evaluate(() => window.brickyard.lines);
    await page.close();
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "brickyard-native-"));
    const n0 = Date.now();
    execFileSync(native, ["--headless", "--autoplay", "--levels", String(levels), "--seed", "1", "--max-seconds", "900", "--data-dir", dir],
      { stdio: "ignore" });
    const nativeWall = (Date.now() - n0) / 1000;
    fs.rmSync(dir, { recursive: true, force: true });
    const gameSeconds = lines.map((l) => JSON.parse(l).seconds).reduce((a, b) => a + b, 0);
    console.log(`headless, ${levels} level(s) of seed 1 (${gameSeconds.toFixed(0)} s of play): browser ${wall.toFixed(2)} s wall, ` +
      `native ${nativeWall.toFixed(2)} s wall (process start included); native/browser speed ratio ${(wall / nativeWall).toFixed(2)}`);
  } finally {
    await browser.close();
    await server.stop();
    fs.rmSync(browser.profile, { recursive: true, force: true });
  }
}
if (argv.includes("--measure")) {
  await measure();
  process.exit(0);
}

// --- runner --------------------------------------------------------------------------------------
let passed = 0, failed = 0;
for (const [name, test] of Object.entries(tests)) {
  if (only && !name.includes(only)) continue;
  const browser = await launch();
  const server = await serve();
  const start = Date.now();
  try {
    await test(browser, server);
    ++passed;
    console.log(`PASS  ${name} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
  } catch (e) {
    ++failed;
    console.log(`FAIL  ${name} (${((Date.now() - start) / 1000).toFixed(1)} s)\n      ${String(e.message || e).replace(/\n/g, "\n      ")}`);
  } finally {
    await browser.close().catch(() => {});
    await server.stop().catch(() => {});
    fs.rmSync(browser.profile, { recursive: true, force: true });
  }
}
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
