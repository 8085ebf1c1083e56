#!/usr/bin/env node
// Writes the faces catalogue: resources/core/Faces/faces.json, a 256-pixel
// WebP portrait per face in resources/core/Faces and a larger standing
// picture in resources/core/Faces/Standing. The faces are drawn with the
// CC0 "Notionists" style of DiceBear; the portraits are line art on a
// transparent ground, and each face's backdrop colour is listed in the
// catalogue. SVG is rendered with tools/render-svg (QtSvg), built here on
// first use into a temporary folder.
import { createAvatar } from '@dicebear/core';
import * as notionists from '@dicebear/notionists';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const facesDir = path.join(root, 'resources', 'core', 'Faces');
const standingDir = path.join(facesDir, 'Standing');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'pelmar-faces-'));

// Hair styles of the style read as a woman's or a man's at avatar size.
const femaleHair = ['variant02', 'variant08', 'variant10', 'variant23', 'variant28', 'variant29', 'variant36',
  'variant37', 'variant39', 'variant41', 'variant45', 'variant46', 'variant47', 'variant48', 'variant58', 'variant61'];
const maleHair = ['variant01', 'variant03', 'variant05', 'variant07', 'variant09', 'variant12', 'variant16',
  'variant19', 'variant22', 'variant25', 'variant31', 'variant34', 'variant44', 'variant49', 'variant54', 'variant56'];
const backdrops = ['#F4C7B8', '#BFD8F2', '#CDE7C4', '#F6E3A8', '#D9CBF0', '#F2C4D6', '#BEE6E0', '#F7D2A8',
  '#C9D3F5', '#E4EDB5', '#F0C9C0', '#C7E3F0'];

const faces = [];
function addFace(id, gender, options, backdrop) {
  faces.push({ id, gender, file: `${id}.webp`, version: `${id}-v1`, backdrop, options });
}
femaleHair.forEach((hair, i) => addFace(`woman-${String(i + 1).padStart(2, '0')}`, 'female',
  { hair: [hair], beardProbability: 0, glassesProbability: i % 5 === 2 ? 100 : 0 }, backdrops[i % backdrops.length]));
maleHair.forEach((hair, i) => addFace(`man-${String(i + 1).padStart(2, '0')}`, 'male',
  { hair: [hair], beardProbability: i % 3 === 1 ? 100 : 0, glassesProbability: i % 5 === 3 ? 100 : 0 },
  backdrops[(i + 6) % backdrops.length]));
// The chief of staff's own face, never handed out to other agents.
addFace('clay-pelmar', 'male', { hair: ['variant20'], beardProbability: 0, glassesProbability: 100 }, '#E3B58F');

fs.rmSync(facesDir, { recursive: true, force: true });
fs.mkdirSync(standingDir, { recursive: true });
const jobs = [];
for (const face of faces) {
  // The style clips to its view box with an SVG mask, which QtSvg does not
  // support (it paints the mask's white square instead); a view-box clip
  // is a no-op, so drop it.
  const svg = createAvatar(notionists, { seed: face.id, gestureProbability: 0, ...face.options }).toString()
    .replace(/<mask id="viewboxMask">.*?<\/mask>/, '').replace(' mask="url(#viewboxMask)"', '');
  const svgFile = path.join(work, `${face.id}.svg`);
  fs.writeFileSync(svgFile, svg);
  jobs.push(`${svgFile} ${path.join(facesDir, face.file)} 256 256`);
  jobs.push(`${svgFile} ${path.join(standingDir, `${face.id}.webp`)} 384 384`);
}

const tool = path.join(work, 'render-svg-build', 'render-svg');
execFileSync('cmake', ['-S', path.join(root, 'tools', 'render-svg'), '-B', path.dirname(tool), '-G', 'Ninja',
  '-DCMAKE_BUILD_TYPE=Release'], { stdio: 'ignore' });
execFileSync('cmake', ['--build', path.dirname(tool)], { stdio: 'ignore' });
execFileSync(tool, [], { input: jobs.join('\n') + '\n', stdio: ['pipe', 'inherit', 'inherit'],
  env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' } });

const catalogue = { faces: faces.map(({ id, gender, file, version, backdrop }) => ({ id, gender, file, version, backdrop })) };
fs.writeFileSync(path.join(facesDir, 'faces.json'), JSON.stringify(catalogue, null, 1) + '\n');
fs.rmSync(work, { recursive: true, force: true });
console.log(`${faces.length} faces`);
