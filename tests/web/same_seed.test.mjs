// The node build of the game and the desktop build play the same seeded bot run and store the same
// progress: the engine, the physics and the game agree across the two compilers and libraries.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const native = process.env.TROOPLINE_NATIVE;
const nodeGame = process.env.TROOPLINE_NODE_GAME;
const node = process.env.TROOPLINE_NODE || 'node';

function play(cmd, args, dir) {
  execFileSync(cmd, [...args, '--headless', '--fresh', '--save-dir', dir, '--autoplay', '--autoplay-plan', 'wlr',
                     '--autoplay-seed', '7', '--autoplay-levels', '4', '--seconds', '900'],
               { stdio: ['ignore', 'ignore', 'pipe'], timeout: 600000 });
  return JSON.parse(fs.readFileSync(path.join(dir, 'settings.json'), 'utf8')).values;
}

test('a seeded bot run ends with the same stored gold and level under node as natively', () => {
  assert.ok(native && fs.existsSync(native), `no desktop build at ${native}`);
  assert.ok(nodeGame && fs.existsSync(nodeGame), `no node build at ${nodeGame}`);
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'troopline-seed-'));
  try {
    const a = play(native, [], path.join(tmp, 'native'));
    const b = play(node, ['--no-experimental-fetch', nodeGame], path.join(tmp, 'node'));
    console.log(`# native: gold ${a.CurrentGold?.int}, level ${a.CurrentLevel?.int}; ` +
                `node: gold ${b.CurrentGold?.int}, level ${b.CurrentLevel?.int}`);
    assert.ok(a.CurrentLevel && a.CurrentGold, 'the run stored progress');
    assert.deepEqual({ gold: b.CurrentGold, level: b.CurrentLevel }, { gold: a.CurrentGold, level: a.CurrentLevel });
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});
