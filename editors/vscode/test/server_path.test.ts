import { test } from 'node:test';
import * as assert from 'node:assert';
import { bundledServerName, onPath, serverPath, startFailure } from '../src/server_path';

test('the bundled server is picked by platform', () => {
  assert.strictEqual(bundledServerName('win32'), 'ahk-pitfalls-cli.exe');
  assert.strictEqual(bundledServerName('linux'), 'ahk-pitfalls-cli');
  assert.strictEqual(serverPath('C:\\ext', 'win32', '', true), 'C:\\ext\\server\\ahk-pitfalls-cli.exe');
  assert.strictEqual(serverPath('/ext', 'linux', '', true), '/ext/server/ahk-pitfalls-cli');
});

test("the user's own server runs only in a trusted workspace", () => {
  assert.strictEqual(serverPath('/ext', 'linux', '/opt/own-cli', true), '/opt/own-cli');
  assert.strictEqual(serverPath('/ext', 'linux', '/opt/own-cli', false), '/ext/server/ahk-pitfalls-cli');
  assert.strictEqual(serverPath('/ext', 'linux', '   ', true), '/ext/server/ahk-pitfalls-cli');
});

test('a program named without a folder is looked for on PATH', () => {
  const files = new Set(['/usr/local/bin/ahk-pitfalls-cli', 'C:\\tools\\ahk-pitfalls-cli.EXE']);
  const exists = (f: string) => files.has(f);
  assert.strictEqual(onPath('ahk-pitfalls-cli', 'linux', { PATH: '/usr/bin:/usr/local/bin' }, exists),
    '/usr/local/bin/ahk-pitfalls-cli');
  assert.strictEqual(onPath('ahk-pitfalls-cli', 'win32', { Path: 'C:\\bin;C:\\tools', PATHEXT: '.COM;.EXE' }, exists),
    'C:\\tools\\ahk-pitfalls-cli.EXE');
  assert.strictEqual(onPath('./ahk-pitfalls-cli', 'linux', { PATH: '/usr/local/bin' }, exists), './ahk-pitfalls-cli');
  assert.strictEqual(onPath('missing', 'linux', { PATH: '/usr/local/bin' }, exists), 'missing');
});

test('a server that does not start is told with the setting that chose it', () => {
  assert.strictEqual(startFailure('/opt/own-cli', 'was not found', true),
    'AHK Pitfalls: the server /opt/own-cli was not found; it is what ahkPitfalls.path names: correct the ' +
    'setting, or clear it to use the bundled server.');
  assert.match(startFailure('/ext/server/ahk-pitfalls-cli', 'did not start: exit 1', false),
    /did not start: exit 1; it comes with the extension: reinstall the extension/);
});
