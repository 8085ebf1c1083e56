#!/usr/bin/env node
// Writes resources/core/emoji.json, the emoji catalogue, from emojibase-data:
// its groups are the categories (skin-tone components left out), its GitHub
// shortcodes the shortcodes, and its label, tags and shortcodes the search
// words. Each emoji is [id, name, character, shortcodes, search].
//
// Only emoji of the Unicode version this platform's ICU and emoji font know
// are offered, each in the fully-qualified form Unicode's emoji-test.txt
// gives it (Debian's unicode-data), so a reaction matches other clients'
// byte for byte and the bubbles' single-emoji test accepts every one.
'use strict';
const fs = require('fs');
const path = require('path');

const root = path.resolve(__dirname, '..');
const base = path.join(root, 'node_modules', 'emojibase-data');
const data = require(path.join(base, 'en', 'data.json'));
const github = require(path.join(base, 'en', 'shortcodes', 'github.json'));
const emojibase = require(path.join(base, 'en', 'shortcodes', 'emojibase.json'));
const groups = require(path.join(base, 'meta', 'groups.json')).groups;

const labels = {
  'smileys-emotion': 'Smileys & emotion',
  'people-body': 'People & body',
  'animals-nature': 'Animals & nature',
  'food-drink': 'Food & drink',
  'travel-places': 'Travel & places',
  activities: 'Activities',
  objects: 'Objects',
  symbols: 'Symbols',
  flags: 'Flags',
};

const platformVersion = 15.0;
const testFile = process.env.EMOJI_TEST || '/usr/share/unicode/emoji/emoji-test.txt';
const qualified = new Map(); // the sequence without U+FE0F -> its fully-qualified form
for (const line of fs.readFileSync(testFile, 'utf8').split('\n')) {
  const m = /^([0-9A-F ]+?)\s*;\s*fully-qualified\s*#/.exec(line);
  if (!m) continue;
  const text = String.fromCodePoint(...m[1].split(' ').map((h) => parseInt(h, 16)));
  qualified.set(text.replace(/\uFE0F/g, ''), text);
}

const list = (value) => (value === undefined ? [] : Array.isArray(value) ? value : [value]);
const slug = (text) => text.toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '')
  .replace(/[^a-z0-9+]+/g, '_').replace(/^_+|_+$/g, '');

const categories = new Map(Object.keys(labels).map((id) => [id, []]));
const used = new Set();
const sorted = [...data].filter((e) => e.group !== undefined).sort((a, b) => a.order - b.order);
for (const e of sorted) {
  const category = categories.get(groups[e.group]);
  if (!category) continue; // components such as skin tones
  if (e.version > platformVersion) continue;
  const character = qualified.get(e.emoji.replace(/\uFE0F/g, ''));
  if (!character) continue;
  const shortcodes = list(github[e.hexcode]);
  let id = shortcodes[0] || list(emojibase[e.hexcode])[0] || slug(e.label);
  if (used.has(id)) id = `${id}_${e.hexcode.toLowerCase()}`;
  used.add(id);
  const name = e.label.charAt(0).toUpperCase() + e.label.slice(1);
  const words = [e.label.toLowerCase(), ...list(e.tags), ...shortcodes.map((s) => s.replace(/_/g, ' ')), ...shortcodes];
  const search = [...new Set(words.join(' ').toLowerCase().split(/\s+/).filter(Boolean))].join(' ');
  category.push([id, name, character, shortcodes, search]);
}

const out = {
  categories: [...categories].map(([id, emojis]) => ({ id, label: labels[id], emojis })),
};
const file = path.join(root, 'resources', 'core', 'emoji.json');
fs.writeFileSync(file, JSON.stringify(out) + '\n');
const count = out.categories.reduce((n, c) => n + c.emojis.length, 0);
console.log(`${count} emoji in ${out.categories.length} categories, ${fs.statSync(file).size} bytes`);
