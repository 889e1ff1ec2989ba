import { test } from 'node:test';
import * as assert from 'node:assert';
import { bundledServerName, serverPath } from '../src/server_path';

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
