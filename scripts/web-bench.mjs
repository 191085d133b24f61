#!/usr/bin/env node
// The page's ?bench mode in a headless Chromium with a real clock: serves build/web (or the
// folder given) on 127.0.0.1, loads index.html?bench, waits for the steps of the whole show
// and prints the JSON of demo-bench --json that the page wrote. (chromium --dump-dom needs
// --virtual-time-budget to wait for it, and under a virtual clock every time reads 0.)
//   node scripts/web-bench.mjs [DIR]
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {Browser, serve} from '../tests/web/browser.mjs';

const top = join(dirname(fileURLToPath(import.meta.url)), '..');
const dir = process.argv[2] || join(top, 'build', 'web');
const server = await serve(join(top, 'scripts', 'serve-web'), dir);
const browser = await Browser.launch();
try {
  await browser.goto(`${server.url}index.html?bench`);
  await browser.waitFor("window.hollowtide && ['done', 'failed'].includes(hollowtide.state)", 600000);
  if (await browser.eval('hollowtide.state') !== 'done') {
    console.error(`web-bench: ${await browser.eval('hollowtide.errors.join("; ")')}`);
    process.exitCode = 2;
  } else {
    console.log(await browser.eval("document.getElementById('bench').textContent"));
  }
} finally {
  browser.close();
  server.stop();
}
