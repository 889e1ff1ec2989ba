// The extension's timings in code-server, as a user meets them:
//   node vscode.js PORT WORKSPACE BIG SMALL MODE
// MODE "open": from opening BIG to its findings in the editor (run with
// ahkPitfalls.checkWorkspace off, or the walk has them there first). MODE "walk": from the page's start to the last findings of
// the workspace (the warnings count unchanged for 10 s), after the median
// time from an edit of SMALL to its squiggles while the walk runs.
// MODE "edits": the same median with nothing else running. Each edit and
// lightbulb time comes as its median and 95th percentile.
// Prints one JSON line. Needs puppeteer-core (NODE_PATH) and chromium.
const puppeteer = require('puppeteer-core');
const [port, ws, big, small, mode] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function keys(page, ...combo) {
  for (const k of combo) await page.keyboard.down(k);
  for (const k of combo.reverse()) await page.keyboard.up(k);
}
// The warnings count of the status bar.
const count = (page) => page.$$eval('#status\\.problems', (els) => els.map((e) => e.getAttribute('aria-label') || e.textContent).join(''))
  .then((t) => Number((t.match(/Warnings: (\d+)/) || [0, 0])[1]));
// The squiggles in view in the active editor: its findings as they arrive.
const squiggles = (page) => page.$$eval('.editor-group-container.active .monaco-editor .squiggly-warning', (els) => els.length);
async function openFile(page, name) {
  await keys(page, 'Control', 'KeyP');
  await page.waitForSelector('.quick-input-widget input', { visible: true });
  await page.keyboard.type(name);
  for (;;) {
    const rows = await page.$$eval('.quick-input-list .monaco-list-row', (els) => els.map((e) => e.textContent));
    if (rows.some((r) => r.includes(name))) break;
    await sleep(50);
  }
  await page.keyboard.press('Enter');
}
async function waitFor(probe, ok, ms = 600000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await probe();
    if (ok(v)) return v;
    if (Date.now() > end) throw new Error('timed out');
    await sleep(20);
  }
}
// The median and the 95th percentile (nearest rank) of some times.
function spread(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const n = sorted.length;
  return { median: n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2,
    p95: sorted[Math.ceil(0.95 * n) - 1] };
}
// Ten lightbulbs on SMALL's line 1, which has a finding, each timed from
// Ctrl+. to its actions. A Ctrl+. that shows nothing in 10 s (the key
// lost while the window was busy) is pressed again, at most twice, and
// timed from then.
async function lightbulbs(page) {
  const actions = () => page.$$eval('.action-widget .monaco-list-row, .context-view .action-label', (els) => els.length);
  const times = [];
  for (let i = 0; i < 10; i++) {
    for (let attempt = 1; ; attempt++) {
      await keys(page, 'Control', 'Home');
      const start = Date.now();
      await keys(page, 'Control', 'Period');
      try {
        await waitFor(actions, (n) => n > 0, attempt < 3 ? 10000 : 60000);
        times.push(Date.now() - start);
        break;
      } catch (e) {
        if (attempt === 3) throw e;
        await page.keyboard.press('Escape');
        await sleep(300);
      }
    }
    await page.keyboard.press('Escape');
    await sleep(300);
  }
  return spread(times);
}
// Ten edits of SMALL's line 1, "x = 1", each timed to the change of its
// findings; it ends as it began.
async function edits(page) {
  await openFile(page, small);
  await waitFor(() => squiggles(page), (n) => n === 1);
  await keys(page, 'Control', 'Home');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  const times = [];
  for (let i = 0; i < 10; i++) {
    const fix = i % 2 === 0;
    const start = Date.now();
    if (fix) await page.keyboard.type(':');
    else await page.keyboard.press('Backspace');
    await waitFor(() => squiggles(page), (n) => n === (fix ? 0 : 1), 60000);
    times.push(Date.now() - start);
    await sleep(300);
  }
  return spread(times);
}

// The edits' and the lightbulbs' times, named editWHENMs, editWHENP95Ms,
// lightbulbWHENMs and lightbulbWHENP95Ms.
async function timings(page, when) {
  const edited = await edits(page);
  const bulbs = await lightbulbs(page);
  return { [`edit${when}Ms`]: edited.median, [`edit${when}P95Ms`]: edited.p95,
    [`lightbulb${when}Ms`]: bulbs.median, [`lightbulb${when}P95Ms`]: bulbs.p95 };
}
(async () => {
  const root = process.getuid && process.getuid() === 0;
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: 'new',
    args: [...(root ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', '--window-size=1400,1000'],
  });
  let page;
  try {
    page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 1000 });
    const started = Date.now();
    await page.goto(`http://127.0.0.1:${port}/?folder=${encodeURIComponent(ws)}`, { waitUntil: 'networkidle2', timeout: 120000 });
    await page.waitForSelector('.monaco-workbench', { timeout: 120000 });
    await sleep(3000);
    await keys(page, 'Control', 'Shift', 'KeyM');
    const result = {};
    if (mode === 'open') {
      const start = Date.now();
      await openFile(page, big);
      await waitFor(() => squiggles(page), (n) => n > 0);
      result.openMs = Date.now() - start;
    } else if (mode === 'walk') {
      // Edits and lightbulbs while the walk runs, then the walk's end.
      Object.assign(result, await timings(page, 'WhileWalk'));
      let last = -1, since = Date.now();
      for (;;) {
        const n = await count(page);
        if (n !== last) { last = n; since = Date.now(); }
        if (Date.now() - since > 10000) break;
        await sleep(100);
      }
      result.walkMs = since - started;
      result.warnings = last;
    } else {
      Object.assign(result, await timings(page, ''));
    }
    console.log(JSON.stringify(result));
  } catch (e) {
    if (process.env.SHOT && page) await page.screenshot({ path: process.env.SHOT });
    throw e;
  } finally {
    await browser.close();
  }
})().catch((e) => { console.error(String(e && e.stack || e)); process.exit(1); });
