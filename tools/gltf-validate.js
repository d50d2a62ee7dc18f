#!/usr/bin/env node
// Runs the Khronos glTF validator (installed by tools/install-deps.sh into tools/gltf-validator/)
// over the files given and prints one JSON line per file:
//   {"file": "...", "errors": [{"code": "...", "pointer": "...", "message": "..."}], "warnings": [...]}
// An external buffer or image is read beside the file, as its URI names it. Exit status 0 whatever
// the files hold; 2 when the validator is not installed (the message says how to install it).
'use strict';
const fs = require('fs');
const path = require('path');

let validator;
try {
  validator = require(path.join(__dirname, 'gltf-validator', 'node_modules', 'gltf-validator'));
} catch (e) {
  process.stderr.write('gltf-validate: the glTF validator is not installed (run tools/install-deps.sh)\n');
  process.exit(2);
}

function issue(m) {
  const out = { code: m.code, pointer: m.pointer || '', message: m.message };
  if (m.offset !== undefined) out.offset = m.offset;
  return out;
}

async function validate(file) {
  const bytes = new Uint8Array(fs.readFileSync(file));
  const dir = path.dirname(file);
  const report = await validator.validateBytes(bytes, {
    uri: path.basename(file),
    maxIssues: 0,
    externalResourceFunction: (uri) =>
      new Promise((resolve, reject) => {
        fs.readFile(path.join(dir, decodeURIComponent(uri)), (err, data) =>
          err ? reject(err.toString()) : resolve(new Uint8Array(data)));
      }),
  });
  const messages = report.issues.messages;
  return {
    file,
    errors: messages.filter((m) => m.severity === 0).map(issue),
    warnings: messages.filter((m) => m.severity === 1).map(issue),
  };
}

(async () => {
  for (const file of process.argv.slice(2)) {
    let line;
    try {
      line = await validate(file);
    } catch (e) {
      line = { file, errors: [{ code: 'IO_ERROR', pointer: '', message: String(e) }], warnings: [] };
    }
    process.stdout.write(JSON.stringify(line) + '\n');
  }
})();
