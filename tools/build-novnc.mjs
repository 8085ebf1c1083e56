#!/usr/bin/env node
// Writes resources/app/novnc-rfb.js: noVNC's RFB client (npm @novnc/novnc,
// pinned in package.json) bundled with esbuild into one classic script that
// defines window.RFB, for the remote-screen page to inline.
//
// noVNC is an ES module with one top-level await (its probe of the
// browser's H.264 decoder), which an IIFE bundle cannot hold. That line is
// rewritten to set the flag when the probe settles; the script stops with
// an error when the line is not found, so a new noVNC release is looked at
// before it ships.
import { build } from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const novnc = path.join(root, 'node_modules', '@novnc', 'novnc');
const out = path.join(root, 'resources', 'app', 'novnc-rfb.js');

const awaitLine = 'supportsWebCodecsH264Decode = await _checkWebCodecsH264DecodeSupport();';
const rewritten = '_checkWebCodecsH264DecodeSupport().then((v) => { supportsWebCodecsH264Decode = v; }, () => {});';

const version = JSON.parse(fs.readFileSync(path.join(novnc, 'package.json'), 'utf8')).version;

const topLevelAwait = {
  name: 'novnc-top-level-await',
  setup(b) {
    b.onLoad({ filter: /[\\/]core[\\/]util[\\/]browser\.js$/ }, async (args) => {
      const text = await fs.promises.readFile(args.path, 'utf8');
      if (!text.includes(awaitLine))
        throw new Error(`${args.path}: the top-level await to rewrite is gone; check this noVNC release`);
      return { contents: text.replace(awaitLine, rewritten), loader: 'js' };
    });
  },
};

const result = await build({
  stdin: {
    contents: "import RFB from './core/rfb.js';\nwindow.RFB = RFB;\n",
    resolveDir: novnc,
    sourcefile: 'novnc-entry.js',
    loader: 'js',
  },
  bundle: true,
  format: 'iife',
  // The web view is Chromium 102 (QtWebEngine 6.4).
  target: ['chrome102'],
  minify: true,
  legalComments: 'none',
  charset: 'utf8',
  write: false,
  logLevel: 'warning',
  plugins: [topLevelAwait],
});

const banner = `/* noVNC ${version} RFB client (https://github.com/novnc/noVNC), MPL-2.0; bundled by tools/build-novnc.mjs */\n`;
const text = banner + result.outputFiles[0].text;
if (text.includes('</script'))
  throw new Error('the bundle holds "</script", which would end the page\'s script element');
fs.writeFileSync(out, text);
console.log(`wrote ${path.relative(root, out)} (${text.length} bytes)`);
