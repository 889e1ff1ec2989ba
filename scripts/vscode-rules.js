#!/usr/bin/env node
// node scripts/vscode-rules.js RULES_H PACKAGE_JSON OUT: the extension's
// manifest with its rule list and count made from the rule table
// (checker/rules.h), so that a rule added there needs no edit of the
// manifest: its description's RULE_COUNT and its ahkPitfalls.disable.
'use strict';
const fs = require('fs');

const [rulesPath, manifestPath, outPath] = process.argv.slice(2);
const table = fs.readFileSync(rulesPath, 'utf8');
const rules = [...table.matchAll(/\n {4}\{k[A-Za-z0-9]+, "([a-z0-9-]+)"/g)].map((m, k) => ({ code: m[1], number: k + 1 }));
const pitfalls = rules.filter((r) => r.code.startsWith('pitfall-'));
if (pitfalls.length === 0) throw new Error(`${rulesPath} holds no pitfall of the rule table`);

// Runs of numbers as one: "1 to 6", "1 to 6, 8".
function runs(name) {
  const parts = [];
  for (let k = 0; k < pitfalls.length;) {
    let last = k;
    while (last + 1 < pitfalls.length && pitfalls[last + 1].number === pitfalls[last].number + 1) ++last;
    parts.push(last > k ? `${name(pitfalls[k])} to ${name(pitfalls[last])}` : name(pitfalls[k]));
    k = last + 1;
  }
  return parts.join(', ');
}

const words = ['no', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten', 'eleven', 'twelve'];
const count = words[pitfalls.length] ?? String(pitfalls.length);
const others = rules.filter((r) => !r.code.startsWith('pitfall-')).map((r) => r.code);
const disable = {
  type: 'array',
  items: {
    anyOf: [
      { type: 'integer', enum: pitfalls.map((r) => r.number) },
      { type: 'string', enum: rules.map((r) => r.code) },
    ],
  },
  default: [],
  // as the other settings of the checks, each folder of a workspace may have its own
  scope: 'resource',
  description: `The rules not to report, by code (${[runs((r) => r.code), ...others].join(', ')}) or number (${runs((r) => String(r.number))}). A project's ahk-pitfalls.toml wins.`,
};

let manifest = fs.readFileSync(manifestPath, 'utf8');
const replace = (pattern, text) => {
  if (!pattern.test(manifest)) throw new Error(`${manifestPath} has no ${pattern}`);
  manifest = manifest.replace(pattern, text);
};
replace(/"description": "Finds RULE_COUNT pitfalls/, `"description": "Finds ${count} pitfalls`);
replace(/"ahkPitfalls\.disable": \{.*\},?$/m, (line) => `"ahkPitfalls.disable": ${JSON.stringify(disable).replace(/,"/g, ', "').replace(/":/g, '": ')}${line.endsWith(',') ? ',' : ''}`);
fs.writeFileSync(outPath, manifest);
