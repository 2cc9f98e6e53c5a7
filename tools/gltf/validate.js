// Validates one glTF file with the Khronos glTF validator and prints its findings.
// Exits 0 when the report has no errors and no warnings, 1 otherwise, 2 on misuse.
// Infos and hints (such as unused texture coordinates) are printed but accepted.
//
// usage: node validate.js NODE_MODULES_DIR FILE.glb
'use strict';
const fs = require('fs');
const path = require('path');

const [modulesDir, file] = process.argv.slice(2);
if (!modulesDir || !file) {
    console.error('usage: node validate.js NODE_MODULES_DIR FILE.glb');
    process.exit(2);
}
const validator = require(path.join(path.resolve(modulesDir), 'gltf-validator'));

validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
    uri: path.basename(file),
    maxIssues: 0, // report every issue
    externalResourceFunction: (uri) => Promise.reject(new Error(`external resource ${uri}`)),
}).then((report) => {
    const issues = report.issues;
    for (const message of issues.messages)
        console.log(`${['error', 'warning', 'info', 'hint'][message.severity]} ${message.code} `
                    + `at ${message.pointer || message.offset}: ${message.message}`);
    console.log(`${path.basename(file)}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, `
                + `${issues.numInfos} infos, ${issues.numHints} hints (validator ${report.validatorVersion})`);
    process.exit(issues.numErrors === 0 && issues.numWarnings === 0 ? 0 : 1);
}, (error) => {
    console.error(`${file}: the validator failed: ${error}`);
    process.exit(1);
});
