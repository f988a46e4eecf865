// The desktop's recorded runs played back by the node build of the game. The puzzle's replay must
// match frame for frame. The runner levels' replays part within their first seconds: their motion
// goes through sinf, cosf and atan2f, which glibc and emscripten's musl round differently in the
// last bit for about one input in a hundred, and the state hash compares exact positions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const nodeGame = process.env.TROOPLINE_NODE_GAME;
const MATCHING = ['puzzle.trp'];

// The node build has no zlib: it is handed the replay's plain text.
function plain(file, dir) {
  const bytes = fs.readFileSync(file);
  const text = bytes[0] === 0x1f && bytes[1] === 0x8b ? zlib.gunzipSync(bytes) : bytes;
  const out = path.join(dir, path.basename(file));
  fs.writeFileSync(out, text);
  return out;
}

test('the desktop\'s puzzle replay plays back frame for frame under node', () => {
  assert.ok(nodeGame && fs.existsSync(nodeGame), `no node build at ${nodeGame}`);
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'troopline-replays-'));
  try {
    for (const name of MATCHING) {
      const r = spawnSync(process.execPath, ['--no-experimental-fetch', nodeGame, '--headless', '--replay',
                                             plain(path.join(ROOT, 'tests/replays', name), tmp)],
                          { encoding: 'utf8', timeout: 300000 });
      assert.equal(r.status, 0, `${name}: ${r.stderr}`);
      assert.match(r.stdout, /^replay matched/m, name);
    }
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});
