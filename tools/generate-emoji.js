#!/usr/bin/env node
// Writes resources/core/emoji.json, the emoji catalogue, from emojibase-data:
// its groups are the categories (skin-tone components left out), its GitHub
// shortcodes the shortcodes, and its label, tags and shortcodes the search
// words. Each emoji is [id, name, character, shortcodes, search].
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

const list = (value) => (value === undefined ? [] : Array.isArray(value) ? value : [value]);
const slug = (text) => text.toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '')
  .replace(/[^a-z0-9+]+/g, '_').replace(/^_+|_+$/g, '');

const categories = new Map(Object.keys(labels).map((id) => [id, []]));
const used = new Set();
const sorted = [...data].filter((e) => e.group !== undefined).sort((a, b) => a.order - b.order);
for (const e of sorted) {
  const category = categories.get(groups[e.group]);
  if (!category) continue; // components such as skin tones
  const shortcodes = list(github[e.hexcode]);
  let id = shortcodes[0] || list(emojibase[e.hexcode])[0] || slug(e.label);
  if (used.has(id)) id = `${id}_${e.hexcode.toLowerCase()}`;
  used.add(id);
  const name = e.label.charAt(0).toUpperCase() + e.label.slice(1);
  const words = [e.label.toLowerCase(), ...list(e.tags), ...shortcodes.map((s) => s.replace(/_/g, ' ')), ...shortcodes];
  const search = [...new Set(words.join(' ').toLowerCase().split(/\s+/).filter(Boolean))].join(' ');
  category.push([id, name, e.emoji, shortcodes, search]);
}

const out = {
  categories: [...categories].map(([id, emojis]) => ({ id, label: labels[id], emojis })),
};
const file = path.join(root, 'resources', 'core', 'emoji.json');
fs.writeFileSync(file, JSON.stringify(out) + '\n');
const count = out.categories.reduce((n, c) => n + c.emojis.length, 0);
console.log(`${count} emoji in ${out.categories.length} categories, ${fs.statSync(file).size} bytes`);
