#!/usr/bin/env node
// Generates the brand table (resources/core/brands.json) and one logo per
// brand key and per connector icon (resources/core/brands/<name>.svg) from
// the rows below, the connector icon list and the simple-icons package
// (CC0-1.0). Brands simple-icons does not carry get a colour from the table
// below and a monogram for a mark.
//
// Run from the repository root after `npm ci`:  node tools/gen-brands.mjs
import fs from 'node:fs';
import path from 'node:path';

const root = path.resolve(import.meta.dirname, '..');
const iconsDir = path.join(root, 'node_modules/simple-icons');
const outDir = path.join(root, 'resources/core');

// Every brand the mention scan knows, longest name first, then
// alphabetically ignoring case.
const NAMES = [
  "Google Search Console",
  "Microsoft PowerPoint",
  "YouTube Transcript",
  "Black Forest Labs",
  "Microsoft Outlook",
  "Google Analytics",
  "Google Classroom",
  "Google BigQuery",
  "Google Calendar",
  "Microsoft Excel",
  "Microsoft Teams",
  "Microsoft To Do",
  "Facebook Pages",
  "Follow Up Boss",
  "Magic Patterns",
  "Microsoft Word",
  "Zoho Inventory",
  "CourtListener",
  "Google Photos",
  "Google Sheets",
  "Google Slides",
  "Pinterest Ads",
  "Dynamics 365",
  "Google Drive",
  "Google Tasks",
  "Hugging Face",
  "Loop Returns",
  "Productboard",
  "SurveyMonkey",
  "Clio Manage",
  "Customer.io",
  "GetResponse",
  "Google Docs",
  "Google Maps",
  "Google Meet",
  "HypeAuditor",
  "Toggl Track",
  "Tripadvisor",
  "TripAdvisor",
  "Bannerbear",
  "Cloudflare",
  "Cloudinary",
  "CompanyCam",
  "Confluence",
  "ContactOut",
  "Contentful",
  "Creatomate",
  "Crunchbase",
  "Databricks",
  "DataForSEO",
  "ElevenLabs",
  "Eventbrite",
  "Excalidraw",
  "FreshBooks",
  "Google Ads",
  "Greenhouse",
  "Higgsfield",
  "Lucidchart",
  "MailerLite",
  "Matterport",
  "monday.com",
  "NotebookLM",
  "PowerPoint",
  "QuickBooks",
  "Reddit Ads",
  "Salesforce",
  "SharePoint",
  "Taskrabbit",
  "TaskRabbit",
  "TikTok Ads",
  "Aiwyn Tax",
  "Amplitude",
  "Bitbucket",
  "Breezy HR",
  "Draftable",
  "Fireflies",
  "Instacart",
  "Instagram",
  "Mailchimp",
  "MaintainX",
  "PagerDuty",
  "Pinterest",
  "Pipedrive",
  "Replicate",
  "Shotstack",
  "Snowflake",
  "Splitwise",
  "Storyblok",
  "Typefully",
  "WordPress",
  "Airtable",
  "AppFolio",
  "BambooHR",
  "Basecamp",
  "BigQuery",
  "Calendly",
  "Captions",
  "Coinbase",
  "Descript",
  "Docusign",
  "Evernote",
  "Facebook",
  "GatherUp",
  "HeyReach",
  "Hireflix",
  "Ignition",
  "Intercom",
  "LinkedIn",
  "Meta Ads",
  "Mindbody",
  "Mixpanel",
  "Obsidian",
  "Omnisend",
  "OneDrive",
  "Otter.ai",
  "PandaDoc",
  "Razorpay",
  "Route4Me",
  "Shop Pay",
  "Shortcut",
  "Substack",
  "Supabase",
  "Telegram",
  "TickTick",
  "Typeform",
  "WhatsApp",
  "Workable",
  "ZoomInfo",
  "7shifts",
  "Aircall",
  "beehiiv",
  "Beehiiv",
  "Cal.com",
  "Capsule",
  "ClickUp",
  "Datadog",
  "Dialpad",
  "Discord",
  "Dropbox",
  "Gorgias",
  "Granola",
  "Gumroad",
  "Harvest",
  "HubSpot",
  "Jotform",
  "Klaviyo",
  "lemlist",
  "Lemlist",
  "Lovable",
  "Mercury",
  "Midpage",
  "Missive",
  "Netlify",
  "OneNote",
  "Outlook",
  "PostHog",
  "Postman",
  "Railway",
  "Read AI",
  "Revolut",
  "Semrush",
  "Shopify",
  "Spotify",
  "Tableau",
  "Todoist",
  "Vaquill",
  "Webflow",
  "YouTube",
  "Zendesk",
  "Ahrefs",
  "Airbnb",
  "Apollo",
  "Breezy",
  "Chaser",
  "Eraser",
  "fal.ai",
  "Fathom",
  "Fellow",
  "Framer",
  "GitHub",
  "GitLab",
  "HeyGen",
  "Hunter",
  "Jobber",
  "Karbon",
  "Linear",
  "Mixmax",
  "Mobbin",
  "Notion",
  "Paddle",
  "PayPal",
  "Reddit",
  "Resend",
  "Runway",
  "Sanity",
  "Sentry",
  "Shippo",
  "Square",
  "Stripe",
  "Tavily",
  "TaxJar",
  "TikTok",
  "Trello",
  "Twilio",
  "Twitch",
  "Upwork",
  "Vercel",
  "Veryfi",
  "Wistia",
  "Zapier",
  "Zeplin",
  "Asana",
  "Ashby",
  "Attio",
  "Avoma",
  "Bitly",
  "Brevo",
  "Canny",
  "Canva",
  "Close",
  "Excel",
  "Figma",
  "Gamma",
  "Gmail",
  "Gusto",
  "Ignav",
  "Lucid",
  "Lusha",
  "Mural",
  "OneUp",
  "Plaid",
  "Slack",
  "Tally",
  "tl;dv",
  "Toggl",
  "vidIQ",
  "Webex",
  "Wrike",
  "Brex",
  "Clay",
  "Clio",
  "Coda",
  "FLUX",
  "Gong",
  "Jira",
  "Link",
  "Loom",
  "Make",
  "Miro",
  "Neon",
  "Ramp",
  "Seam",
  "Shop",
  "Uber",
  "Xero",
  "Yelp",
  "YNAB",
  "Zoom",
  "Box",
  "Dub",
  "Exa",
  "Gem",
  "Kit",
  "Moz",
  "Wix",
];

// Keys that are not simply the lower-cased name with dashes for spaces.
const KEYS = {
  'Microsoft PowerPoint': 'powerpoint', 'Microsoft Outlook': 'outlook', 'Microsoft Excel': 'excel',
  'Facebook Pages': 'facebook', 'Microsoft Word': 'word', 'Clio Manage': 'clio', 'Customer.io': 'customer-io',
  'Toggl Track': 'toggl', 'Lucidchart': 'lucid', 'monday.com': 'monday', 'TikTok Ads': 'tiktok',
  'BigQuery': 'google-bigquery', 'Otter.ai': 'otter', 'Shop Pay': 'shop', 'Cal.com': 'cal-com',
  'Capsule': 'capsule-crm', 'Breezy': 'breezy-hr', 'fal.ai': 'fal', 'tl;dv': 'tldv', 'FLUX': 'black-forest-labs',
};

// Names that are also ordinary English words: they count as a brand only
// with supporting context.
const ORDINARY = new Set([
  'Confluence', 'Amplitude', 'Fireflies', 'Replicate', 'Basecamp', 'Captions', 'Ignition', 'Shortcut', 'Workable',
  'Capsule', 'Harvest', 'Mercury', 'Missive', 'Railway', 'Apollo', 'Chaser', 'Eraser', 'Fathom', 'Fellow', 'Hunter',
  'Runway', 'Sanity', 'Square', 'Twitch', 'Canny', 'Close', 'Gamma', 'Lucid', 'Mural', 'Plaid', 'Tally', 'Clay',
  'Coda', 'Gong', 'Link', 'Make', 'Neon', 'Ramp', 'Seam', 'Shop', 'Yelp', 'Box', 'Dub', 'Gem', 'Kit',
]);

// Single-colour marks, drawn as templates tinted by the view.
const MONO = new Set([
  'Facebook Pages', 'Clio Manage', 'Cloudflare', 'Databricks', 'FreshBooks', 'Greenhouse', 'QuickBooks', 'Salesforce',
  'TikTok Ads', 'Instagram', 'Pinterest', 'Snowflake', 'WordPress', 'Airtable', 'Calendly', 'Evernote', 'Facebook',
  'Intercom', 'LinkedIn', 'Obsidian', 'Omnisend', 'Substack', 'Supabase', 'Telegram', 'Typeform', 'WhatsApp',
  'ClickUp', 'Discord', 'Dropbox', 'HubSpot', 'Klaviyo', 'Mercury', 'Midpage', 'Postman', 'Revolut', 'Shopify',
  'Spotify', 'Tableau', 'Todoist', 'Webflow', 'YouTube', 'Zendesk', 'Airbnb', 'Framer', 'GitHub', 'Karbon', 'Linear',
  'Notion', 'Paddle', 'PayPal', 'Reddit', 'Sentry', 'Stripe', 'TikTok', 'Trello', 'Twilio', 'Vercel', 'Zapier',
  'Asana', 'Attio', 'Brevo', 'Canva', 'Figma', 'Gusto', 'Ignav', 'Clio', 'Jira', 'Loom', 'Miro', 'Xero', 'Wix',
]);

// Brands whose colour is black or very dark: on a dark background they
// are drawn in a light grey instead.
const DARK = new Set([
  'Black Forest Labs', 'Customer.io', 'ElevenLabs', 'Taskrabbit', 'TaskRabbit', 'TikTok Ads', 'Draftable',
  'Mailchimp', 'Storyblok', 'Captions', 'Mindbody', 'Mixpanel', 'Omnisend', 'Typeform', 'Cal.com', 'Klaviyo',
  'Mercury', 'Midpage', 'PostHog', 'Railway', 'Revolut', 'Zendesk', 'GitHub', 'Karbon', 'Mobbin', 'Notion', 'Resend',
  'Runway', 'Sanity', 'Shippo', 'Square', 'Tavily', 'TikTok', 'Vercel', 'Veryfi', 'Attio', 'Ignav', 'Plaid', 'Slack',
  'Tally', 'Brex', 'FLUX', 'Miro', 'Seam', 'Uber', 'Dub', 'Gem', 'Wix',
]);
const DARK_TINT = '#ececec';

// Colours fixed by hand for both appearances.
const FIXED = {
  'Google Search Console': ['#4285f4', '#4b8bf5'],
  'Microsoft PowerPoint': ['#c43e1c', '#d67860'],
  'YouTube': ['#ff0000', '#ff4d4d'],
  'YouTube Transcript': ['#ff0000', '#ff4d4d'],
  'Stripe': ['#635bff', '#827cff'],
  'Slack': ['#4a154b', DARK_TINT],
  'GitHub': ['#181717', DARK_TINT],
  'Intercom': ['#3a8b83', '#6afdef'],
  'Square': ['#000000', DARK_TINT],
  'Linear': ['#5e6ad2', '#7e88db'],
  'Notion': ['#000000', DARK_TINT],
  'Zendesk': ['#03363d', DARK_TINT],
};

// simple-icons entries to use, by title, where the name alone does not
// find the right one.
const SIMPLE_ICONS_TITLE = {
  'YouTube Transcript': 'YouTube',
  'BigQuery': 'Google BigQuery',
  'Toggl Track': 'Toggl',
  'Lucidchart': 'Lucid',
  'Fireflies': 'Fireflies.ai',
};
// Same-named simple-icons entries that are a different brand.
const NOT_IN_SIMPLE_ICONS = new Set([
  'FLUX', // the CNCF project, not Black Forest Labs' model
  'Fathom', // the analytics service, not the meeting notetaker
  'Kit', // kit.co, not the email service
]);

// Colours of the brands simple-icons does not carry (or carries as
// another brand).
const OWN_COLOURS = {
  'microsoft-teams': '#6264a7', 'microsoft-to-do': '#2564cf', 'outlook': '#0078d4', 'excel': '#217346',
  'word': '#2b579a', 'powerpoint': '#c43e1c', 'onedrive': '#0078d4', 'onenote': '#7719aa', 'sharepoint': '#038387',
  'dynamics-365': '#0b53ce', 'facebook': '#0866ff', 'linkedin': '#0a66c2', 'salesforce': '#00a1e0',
  'tableau': '#e97627', 'twilio': '#f22f46', 'canva': '#00c4cc', 'pinterest-ads': '#e60023', 'reddit-ads': '#ff4500',
  'meta-ads': '#0467df', 'black-forest-labs': '#000000', 'follow-up-boss': '#2b6cf6', 'magic-patterns': '#6d28d9',
  'zoho-inventory': '#e42527', 'courtlistener': '#a52a2a', 'loop-returns': '#5b3bf5', 'productboard': '#0060ff',
  'clio': '#0070e0', 'customer-io': '#1b1b1b', 'getresponse': '#00baff', 'hypeauditor': '#5d3fd3',
  'bannerbear': '#4f46e5', 'companycam': '#1e88e5', 'contactout': '#2e7cf6', 'creatomate': '#7b3fe4',
  'dataforseo': '#1f6feb', 'eventbrite': '#f05537', 'freshbooks': '#0075dd', 'higgsfield': '#6d4aff',
  'lucid': '#f96b13', 'mailerlite': '#09c269', 'matterport': '#ff6a13', 'monday': '#6161ff', 'taskrabbit': '#1b3a2f',
  'tiktok': '#000000', 'aiwyn-tax': '#4a3aff', 'amplitude': '#1e61f0', 'breezy-hr': '#2aa1d9', 'draftable': '#1a1a2e',
  'fireflies': '#7e3af2', 'maintainx': '#1664f0', 'pipedrive': '#017737', 'shotstack': '#2563eb',
  'splitwise': '#5bc5a7', 'typefully': '#3b82f6', 'appfolio': '#1f5ba8', 'bamboohr': '#73c41d', 'captions': '#111111',
  'descript': '#2d5bff', 'docusign': '#4c00ff', 'gatherup': '#00a0df', 'heyreach': '#5b4cf5', 'hireflix': '#5f3dc4',
  'ignition': '#ff4f1f', 'mindbody': '#1c1c1c', 'omnisend': '#000000', 'otter': '#1f7ae0', 'pandadoc': '#248567',
  'route4me': '#1e88e5', 'shop': '#5a31f4', 'workable': '#00756a', 'zoominfo': '#e4002b', '7shifts': '#ff6a39',
  'beehiiv': '#f5a400', 'capsule-crm': '#3e6fe7', 'dialpad': '#7c52ff', 'gorgias': '#4a5af0', 'granola': '#6a9a3d',
  'harvest': '#fa5d00', 'jotform': '#ff6100', 'klaviyo': '#232426', 'lemlist': '#316bff', 'lovable': '#f1437c',
  'mercury': '#1e1e2a', 'midpage': '#101010', 'missive': '#2f7de1', 'read-ai': '#2f54eb', 'vaquill': '#3b5bdb',
  'ahrefs': '#ff8800', 'apollo': '#f5b800', 'chaser': '#3d5afe', 'fal': '#7c3aed', 'fellow': '#5f48d8',
  'heygen': '#7559ff', 'hunter': '#fa5320', 'jobber': '#1a9f4d', 'karbon': '#0c0c0c', 'mixmax': '#ff4d6d',
  'mobbin': '#000000', 'runway': '#000000', 'shippo': '#0b1215', 'tavily': '#0e0e0e', 'taxjar': '#f15a24',
  'veryfi': '#111111', 'zeplin': '#fdbd39', 'ashby': '#5d5bd4', 'attio': '#000000', 'avoma': '#2b7be5',
  'canny': '#525df9', 'close': '#1463ff', 'gamma': '#6e45e2', 'ignav': '#000000', 'lusha': '#7f4cff',
  'oneup': '#1db1e8', 'plaid': '#111111', 'slack': '#4a154b', 'tally': '#000000', 'tldv': '#6c47ff',
  'vidiq': '#ff3d3d', 'wrike': '#08cf65', 'clay': '#ff6b4a', 'gong': '#8039df', 'link': '#00d66f', 'ramp': '#e4f222',
  'seam': '#111111', 'ynab': '#3b5eda', 'dub': '#000000', 'exa': '#1f40ed', 'gem': '#000000', 'moz': '#0f8bd0',
  'fathom': '#6a5cff', 'kit': '#fb6970', 'microsoft-powerpoint': '#c43e1c',
};

const keyOf = (name) => KEYS[name] ?? name.toLowerCase().replaceAll(' ', '-');

// --- colours ---------------------------------------------------------------

const hex = (rgb) => '#' + rgb.map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');
const rgbOf = (h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16));
const luminance = (h) => {
  const [r, g, b] = rgbOf(h).map((v) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};
const contrast = (a, b) => {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
};
const mix = (h, t) => hex(rgbOf(h).map((v) => v + (255 - v) * t));
// A lighter tint for dark backgrounds: at least a fifth of the way to
// white, and further until it stands out from a dark window.
const darkTint = (h) => {
  let t = 0.2;
  while (t < 0.95 && contrast(mix(h, t), '#1e1e1e') < 3) t += 0.05;
  return mix(h, t);
};

// --- simple-icons ------------------------------------------------------------

const icons = JSON.parse(fs.readFileSync(path.join(iconsDir, 'data/simple-icons.json'), 'utf8'));
const fold = (s) => s.toLowerCase().replace(/[^a-z0-9]/g, '');
const byTitle = new Map();
for (const icon of icons) {
  if (!byTitle.has(fold(icon.title))) byTitle.set(fold(icon.title), icon);
}
const slugOf = (icon) =>
  icon.slug ??
  icon.title.toLowerCase().replaceAll('+', 'plus').replaceAll('.', 'dot').replaceAll('&', 'and')
    .normalize('NFD').replace(/[^a-z0-9]/g, '');
const iconFor = (name) => {
  if (NOT_IN_SIMPLE_ICONS.has(name)) return null;
  return byTitle.get(fold(SIMPLE_ICONS_TITLE[name] ?? name)) ?? null;
};
const pathOf = (icon) => {
  const svg = fs.readFileSync(path.join(iconsDir, 'icons', `${slugOf(icon)}.svg`), 'utf8');
  return /<path d="([^"]+)"/.exec(svg)[1];
};

// --- rows ----------------------------------------------------------------------

const escapeXML = (s) => s.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');
const monogram = (name, colour, mono) => {
  const letter = escapeXML([...name.replace(/^[^A-Za-z0-9]+/, '')][0].toUpperCase());
  const text = (fill) =>
    `<text x="12" y="16.6" text-anchor="middle" font-family="sans-serif" font-weight="700" font-size="13" fill="${fill}">${letter}</text>`;
  return mono
    ? `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="1.5" y="1.5" width="21" height="21" rx="5" fill="none" stroke="#000000" stroke-width="2"/>${text('#000000')}</svg>\n`
    : `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect width="24" height="24" rx="5.5" fill="${colour}"/>${text('#ffffff')}</svg>\n`;
};

if (new Set(NAMES).size !== NAMES.length || NAMES.length !== 265) throw new Error('brand names must be 265 and unique');

const keyColours = new Map();
const marks = new Map();
const rows = NAMES.map((name) => {
  const key = keyOf(name);
  const icon = iconFor(name);
  const mono = MONO.has(name);
  let light;
  let dark;
  if (FIXED[name]) {
    [light, dark] = FIXED[name];
  } else if (keyColours.has(key)) {
    [light, dark] = keyColours.get(key);
  } else {
    light = (OWN_COLOURS[key] ?? (icon ? '#' + icon.hex : null))?.toLowerCase();
    if (!light && icon) light = '#' + icon.hex.toLowerCase();
    if (!light) throw new Error(`no colour for ${name}`);
    if (DARK.has(name)) {
      // Keep a dark brand colour as it is; a brand only known by a bright
      // colour is drawn in black on light backgrounds.
      if (luminance(light) > 0.06) light = '#000000';
      dark = DARK_TINT;
    } else {
      dark = darkTint(light);
    }
  }
  if (!keyColours.has(key)) keyColours.set(key, [light, dark]);
  if (!marks.has(key)) {
    marks.set(
      key,
      icon
        ? `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill="${mono ? '#000000' : light}" d="${pathOf(icon)}"/></svg>\n`
        : monogram(name, light, mono),
    );
  }
  return {name, key, light, dark, mono, ordinaryWord: ORDINARY.has(name)};
});

for (const [set, label] of [[ORDINARY, 'ordinary'], [MONO, 'mono'], [DARK, 'dark']]) {
  for (const name of set) if (!NAMES.includes(name)) throw new Error(`${label} names an unknown brand: ${name}`);
}

// Every connector icon (resources/core/connectors/icons.json) gets a picture
// under its own name. An icon name no brand key covers takes the mark of the
// brand its display name names ("microsoft-excel" is Excel's, "tiktok-ads"
// TikTok Ads').
const connectorIcons = JSON.parse(fs.readFileSync(path.join(outDir, 'connectors/icons.json'), 'utf8')).icons;
for (const [icon, display] of connectorIcons) {
  if (marks.has(icon)) continue;
  const row = rows.find((r) => r.name === display);
  if (!row) throw new Error(`no mark for the connector icon ${icon}`);
  marks.set(icon, marks.get(row.key));
}

fs.mkdirSync(path.join(outDir, 'brands'), {recursive: true});
fs.writeFileSync(path.join(outDir, 'brands.json'), '[\n' + rows.map((r) => '  ' + JSON.stringify(r)).join(',\n') + '\n]\n');
for (const [key, svg] of marks) fs.writeFileSync(path.join(outDir, 'brands', `${key}.svg`), svg);
console.log(`${rows.length} brands, ${marks.size} marks`);
