// The extension in VS Code itself: code-server in headless Chromium, driven
// as a user drives it. Each step waits for what the Problems panel, the
// editor or a notification must show, and fails with what it showed
// instead. Screenshots go to SHOTS.
//   node e2e.js PORT WORKSPACE SHOTS MULTI_ROOT_WORKSPACE_FILE
// Needs puppeteer-core (NODE_PATH) and Debian's chromium.
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [port, ws, shots, multi] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const failures = [];

// Polls `probe` until `ok` holds of what it gives, for up to `ms`; gives
// what it saw last, and fails nothing.
async function waitUntil(probe, ok, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const seen = await probe();
    if (ok(seen) || Date.now() > end) return seen;
    await sleep(250);
  }
}

// Polls `probe` until `ok` holds of what it gives, for up to `ms`.
async function until(what, probe, ok, ms = 30000) {
  const end = Date.now() + ms;
  let seen;
  for (;;) {
    seen = await probe();
    if (ok(seen)) return seen;
    if (Date.now() > end) {
      failures.push(`${what}: got ${JSON.stringify(seen)}`);
      console.log(`FAIL ${what}`);
      return seen;
    }
    await sleep(250);
  }
}

// The Problems panel as {file: ["LINE message", ...]}.
async function problems(page) {
  const labels = await page.$$eval('.markers-panel .monaco-list-row',
    (els) => els.map((e) => e.getAttribute('aria-label') || ''));
  const files = {};
  let file = null;
  for (const label of labels) {
    const head = label.match(/problems? in file (.+?) of folder (.+)$/);
    if (head) {
      file = head[2] === '.' ? head[1] : `${head[2]}/${head[1]}`;
      files[file] = files[file] || [];
      continue;
    }
    const marker = label.match(/^\w+: (.*) at line (\d+) and character \d+/);
    if (marker && file) files[file].push(`${marker[2]} ${marker[1]}`);
  }
  return files;
}

async function keys(page, ...combo) {
  for (const k of combo) await page.keyboard.down(k);
  for (const k of combo.reverse()) await page.keyboard.up(k);
}

// Runs a command from the palette once it lists it, and waits for the
// palette to close: Enter on a list not yet filtered runs nothing.
async function command(page, name) {
  await keys(page, 'F1');
  await page.waitForSelector('.quick-input-widget input', { visible: true });
  await page.keyboard.type(name);
  await until(`the palette lists ${name}`,
    () => page.$$eval('.quick-input-list .monaco-list-row.focused', (els) => els.map((e) => e.textContent)),
    (rows) => rows.some((r) => r.includes(name)));
  await page.keyboard.press('Enter');
  await until(`the palette closes after ${name}`,
    () => page.$$eval('.quick-input-widget', (els) => els.filter((e) => e.style.display !== 'none').length),
    (open) => open === 0);
}

// Quick open, once no other quick input is open: Ctrl+P on an open one
// moves in its list, and the name typed may then land in the command
// palette. Asked again, up to three times, while it does not list the name.
async function openFile(page, name) {
  const quickInputs = () => page.$$eval('.quick-input-widget', (els) => els.filter((e) => e.style.display !== 'none').length);
  const rows = () => page.$$eval('.quick-input-list .monaco-list-row', (els) => els.map((e) => e.textContent));
  for (let attempt = 1; ; attempt++) {
    for (let i = 0; i < 20 && await quickInputs() > 0; i++) {
      await page.keyboard.press('Escape');
      await sleep(100);
    }
    await keys(page, 'Control', 'KeyP');
    await page.waitForSelector('.quick-input-widget input', { visible: true });
    await page.keyboard.type(name);
    const listed = (r) => r.some((row) => row.includes(name));
    const last = attempt === 3;
    const seen = last ? await until(`quick open lists ${name}`, rows, listed) : await waitUntil(rows, listed, 10000);
    if (listed(seen) || last) break;
  }
  await page.keyboard.press('Enter');
  await until(`${name} opens`, () => page.$$eval('.tab.active', (els) => els.map((e) => e.textContent)),
    (tabs) => tabs.some((t) => t.includes(path.basename(name))));
  await sleep(500);
}

async function goToLine(page, line) {
  await keys(page, 'Control', 'KeyG');
  await page.waitForSelector('.quick-input-widget input', { visible: true });
  await page.keyboard.type(String(line));
  await page.keyboard.press('Enter');
  await sleep(300);
  await page.keyboard.press('Home');
}

// Shows the Problems panel. The keys are pressed only while the panel is
// not shown, since they also hide it, and again when a workbench still
// loading let them pass by.
async function showProblems(page) {
  const shown = () => page.$$eval('.markers-panel', (els) => els.some((e) => e.offsetParent !== null));
  for (let attempt = 1; attempt <= 10 && !await shown(); attempt++) {
    await keys(page, 'Control', 'Shift', 'KeyM');
    await waitUntil(shown, (yes) => yes, 3000);
  }
  await until('the Problems panel shows', shown, (yes) => yes);
}

const shot = (page, name) => page.screenshot({ path: path.join(shots, `${name}.png`) });
const writeWorkspace = (name, text) => fs.writeFileSync(path.join(ws, name), text);

(async () => {
  const root = process.getuid && process.getuid() === 0;
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: 'new',
    args: [...(root ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', '--window-size=1400,1000'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 1000 });
    await page.goto(`http://127.0.0.1:${port}/?folder=${encodeURIComponent(ws)}`, { waitUntil: 'networkidle2', timeout: 120000 });
    await page.waitForSelector('.monaco-workbench', { timeout: 120000 });
    await sleep(3000);
    await showProblems(page);

    // A script that was never opened has its findings; one that declares v2 none.
    await until('the workspace script never opened shows its findings', () => problems(page),
      (p) => (p['lib/never.ahk'] || []).length === 2);

    await openFile(page, 'sample.ahk');
    const six = [
      '3 "=" usage as assignment',
      '4 "IF" should be followed by "("',
      '6 "LOOP" shoud be followed by  "%", "{" or digit',
      '10 "IF" with command in the same line or it\'s missing a global "("',
      '11 "ELSE IF" should be followed by "("',
      '15 "WHILE" with at least 2 lines with same indent without "{}"',
    ];
    await until('the six findings of sample.ahk', () => problems(page),
      (p) => JSON.stringify(p['sample.ahk']) === JSON.stringify(six));
    await shot(page, 'sample');

    // Typing a fix: "Loop, 3" becomes "Loop 3".
    await goToLine(page, 6);
    for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Delete');
    await until('typing the fix removes the LOOP finding', () => problems(page),
      (p) => (p['sample.ahk'] || []).length === 5 && !(p['sample.ahk'] || []).some((r) => r.startsWith('6 ')));

    // A setting changed with the page open reaches the running server.
    writeWorkspace('.vscode/settings.json', '{"ahkPitfalls.disable": [2]}\n');
    await until('ahkPitfalls.disable [2] removes the "=" finding', () => problems(page),
      (p) => (p['sample.ahk'] || []).length === 4 && !(p['sample.ahk'] || []).some((r) => r.startsWith('3 ')));
    await shot(page, 'settings');

    // Hovering the squiggle of line 4 shows the rule's docs.
    await goToLine(page, 4);
    await keys(page, 'Control', 'KeyK');
    await keys(page, 'Control', 'KeyI');
    await until('hover shows the rule', () => page.$$eval('.monaco-hover', (els) => els.map((e) => e.textContent).join(' ')),
      (text) => text.includes('Rule 3: IF without parentheses'));
    await shot(page, 'hover');
    await page.keyboard.press('Escape');

    // Ctrl+. on line 10 offers the fix, which changes what runs, and the
    // ignore comment; the ignore comment taken.
    await goToLine(page, 10);
    await keys(page, 'Control', 'Period');
    const rows = '.action-widget .monaco-list-row, .context-view .action-label';
    await until('the light bulb offers the fix and the ignore comment', () => page.$$eval(rows,
      (els) => els.map((e) => e.textContent)), (items) => items.some((t) => t.includes('Ignore pitfall-6 on this line')) &&
        items.some((t) => t.includes('Move the command to its own line under the IF')));
    await shot(page, 'quick-fix');
    for (let i = 0; i < 8; i++) {
      const focused = await page.$$eval('.action-widget .monaco-list-row.focused', (els) => els.map((e) => e.textContent).join(''));
      if (focused.includes('Ignore pitfall-6 on this line')) break;
      await page.keyboard.press('ArrowDown');
    }
    await page.keyboard.press('Enter');
    await until('the quick fix removes the IF finding', () => problems(page),
      (p) => (p['sample.ahk'] || []).length === 3 && !(p['sample.ahk'] || []).some((r) => r.includes('command in the same line')));
    await until('the ignore comment is written', () => page.$$eval('.view-lines', (els) => els.map((e) => e.textContent).join('')),
      (text) => text.replace(/\u00a0/g, ' ').includes('ahk-pitfalls: ignore-next-line pitfall-6'));

    // Saved with source.fixAll.ahkPitfalls on save: every safe fix of a
    // reported finding, as --fix makes them; "count = 0" is not reported
    // (rule 2 is off), so it stays.
    writeWorkspace('.vscode/settings.json', JSON.stringify({
      'ahkPitfalls.disable': [2], 'editor.codeActionsOnSave': { 'source.fixAll.ahkPitfalls': 'explicit' } }) + '\n');
    await sleep(1500);
    await keys(page, 'Control', 'KeyS');
    await until('saving applies the safe fixes', () => fs.readFileSync(path.join(ws, 'sample.ahk'), 'utf8'),
      (text) => text.includes('if (count > 3)\n') && text.includes('\nSleep, 10') && text.includes('count = 0\n') &&
        text.includes('else if (count)\n'));
    await until('nothing is left of the three findings', () => problems(page), (p) => !p['sample.ahk']);
    await shot(page, 'fix-all');

    // A script that declares v2 shows nothing, even opened.
    await openFile(page, 'v2.ahk');
    await sleep(3000);
    await until('the v2 script shows no findings', () => problems(page), (p) => !p['v2.ahk']);

    // A script created on disk gets its findings; deleting it clears them.
    writeWorkspace('created.ahk', 'x = 1\nLoop, a\n');
    await until('a script created on disk gets its findings', () => problems(page),
      (p) => (p['created.ahk'] || []).length === 1);  // rule 2 is off now
    fs.unlinkSync(path.join(ws, 'created.ahk'));
    await until('deleting it clears them', () => problems(page), (p) => !p['created.ahk']);
    await shot(page, 'workspace');

    // Restarts that come together (a settings change that needs a new
    // server and two restarts asked at once) leave one server: each
    // finding once, and fix-all on save applied once.
    writeWorkspace('twice.ahk', 'Loop, % A_Args.Length() {\n}\nx = 1\n');
    writeWorkspace('.vscode/settings.json', JSON.stringify({
      'ahkPitfalls.languages': ['ahk'], 'editor.codeActionsOnSave': { 'source.fixAll.ahkPitfalls': 'explicit' } }) + '\n');
    await command(page, 'AHK Pitfalls: Restart Server');
    await command(page, 'AHK Pitfalls: Restart Server');
    await openFile(page, 'twice.ahk');
    await until('after the restarts each finding shows once', () => problems(page),
      (p) => JSON.stringify(p['twice.ahk']) === JSON.stringify([
        '1 "LOOP" shoud be followed by  "%", "{" or digit', '3 "=" usage as assignment']));
    await keys(page, 'Control', 'End');
    await page.keyboard.press('Enter');
    await keys(page, 'Control', 'KeyS');
    await until('fix-all on save is applied once', () => fs.readFileSync(path.join(ws, 'twice.ahk'), 'utf8'),
      (text) => text === 'Loop % A_Args.Length() {\n}\nx := "1"\n\n');
    await until('nothing is left of its findings', () => problems(page), (p) => !p['twice.ahk']);

    // A server that is missing: one error, naming the path.
    const missing = path.join(ws, 'no-such-dir', 'ahk-pitfalls-cli');
    writeWorkspace('.vscode/settings.json', JSON.stringify({ 'ahkPitfalls.path': missing }) + '\n');
    await until('a missing server names its path', () => page.$$eval('.notifications-toasts .notification-list-item-message',
      (els) => els.map((e) => e.textContent)), (texts) => texts.some((t) => t.includes(missing)));
    await shot(page, 'missing-server');

    // The output tells no error of the normal stops and restarts above,
    // nor of the settings changes: once it has the missing server's line,
    // its last, it has everything.
    const outputLog = () => {
      const logs = path.join(ws, '..', 'ud', 'logs');
      const found = [];
      const walk = (dir) => {
        for (const entry of fs.existsSync(dir) ? fs.readdirSync(dir, { withFileTypes: true }) : []) {
          if (entry.isDirectory()) walk(path.join(dir, entry.name));
          else if (entry.name.endsWith('AHK Pitfalls.log')) found.push(fs.readFileSync(path.join(dir, entry.name), 'utf8'));
        }
      };
      walk(logs);
      return found.join('');
    };
    const log = await until('the output has the missing server\'s line', outputLog, (text) => text.includes(missing));
    // Each error with the lines that follow it, its message and code.
    const logLines = log.split('\n');
    const errors = logLines.flatMap((line, i) => (line.startsWith('[Error') || line.includes('ended with')
      ? [logLines.slice(i, i + 3).join(' | ')] : []));
    if (errors.length) failures.push(`the output tells errors: ${JSON.stringify(errors)}`);

    // A workspace of two folders: each folder's own settings apply to its
    // scripts (the second turns rule 2 off), as the server asks for them.
    // Now and then code-server opens the window of several folders with
    // none of them ("no folder opened"), where nothing starts the
    // extension: the window is opened again, up to three times.
    const eachFolderItsOwn = (p) => Object.keys(p).length === 2 && Object.entries(p).every(([file, rows]) =>
      rows.length === (file.endsWith('a.ahk') ? 2 : 1));
    for (let attempt = 1; attempt <= 3; attempt++) {
      await page.goto(`http://127.0.0.1:${port}/?workspace=${encodeURIComponent(multi)}`, { waitUntil: 'networkidle2', timeout: 120000 });
      await page.waitForSelector('.monaco-workbench', { timeout: 120000 });
      await sleep(3000);
      await showProblems(page);
      const what = 'each folder of a workspace has its own settings';
      if (attempt === 3) await until(what, () => problems(page), eachFolderItsOwn);
      else if (eachFolderItsOwn(await waitUntil(() => problems(page), eachFolderItsOwn, 30000))) break;
    }
    await shot(page, 'multi-root');
  } finally {
    await browser.close();
  }
  if (failures.length) {
    console.error(failures.join('\n'));
    process.exit(1);
  }
  console.log('vscode e2e: all steps passed');
})().catch((e) => { console.error(String(e && e.stack || e)); process.exit(1); });
