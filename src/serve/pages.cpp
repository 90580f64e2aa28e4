// The start page and the session page. The session page's script is the page face's other end: it draws
// the picture records onto the canvas and sends the mouse and keys as event lines.
#include "serve/pages.h"
#include "display/gl/gl.h"  // for the device codes

namespace {

// Browser key codes (KeyboardEvent.code) and the window's devices they are: as the window's key table.
std::string key_table() {
  // Each browser code with the device number the window gives that key; the numbers come from the
  // device codes in gl.h, so the page and the program agree on them.
  const struct {
    const char *code;
    int device;
  } keys[] = {
      {"Escape", ESCKEY},     {"KeyH", HKEY},         {"Space", SPACEKEY},        {"ArrowLeft", LEFTARROWKEY},
      {"ArrowDown", DOWNARROWKEY}, {"ArrowRight", RIGHTARROWKEY}, {"ArrowUp", UPARROWKEY}, {"KeyR", RKEY},
      {"KeyG", GKEY},         {"KeyB", BKEY},         {"KeyM", MKEY},             {"KeyT", TKEY},
      {"KeyO", OKEY},         {"ShiftLeft", LEFTSHIFTKEY}, {"ShiftRight", RIGHTSHIFTKEY}, {"KeyU", UKEY},
      {"KeyY", YKEY},         {"KeyL", LKEY},         {"KeyI", IKEY},             {"KeyA", AKEY},
      {"KeyD", DKEY},         {"KeyW", WKEY},         {"KeyK", KKEY},
  };
  // The table is written as a JavaScript object literal, {"Escape":N,...}, which session_page puts
  // into its script as KEYS; each entry ends with a comma.
  std::string table = "{";
  for (const auto &k : keys) table += "\"" + std::string(k.code) + "\":" + std::to_string(k.device) + ",";
  // F1 to F12 take consecutive device numbers from F1KEY: "F5" is given F1KEY + 4.
  for (int n = 1; n <= 12; ++n) table += "\"F" + std::to_string(n) + "\":" + std::to_string(F1KEY + n - 1) + ",";
  // Both loops always add entries, so the last character is a comma, overwritten here to close the
  // object.
  table.back() = '}';
  return table;
}

// Shared by both pages; html.session, set by the session page's script, hides the page's scroll
// bars, and #tab stays fixed at the lower right so the panel below the window can be reached.
const char *STYLE = R"(<style>
body { margin: 0; background: #1c243c; color: #f0f0e6; font: 15px sans-serif; }
a { color: #50e678; }
.text { padding: 8px 16px; max-width: 60em; }
canvas { display: block; cursor: crosshair; }
#panel { padding: 8px; }
#panel button { margin: 2px; min-width: 3em; }
#message { white-space: pre-wrap; font-family: monospace; }
html.session { overflow: hidden; }
#tab { position: fixed; right: 0; bottom: 0; opacity: 0.8; font-size: 12px; }
</style>)";

}  // namespace

// in_use and most are shown as "Sessions in use: in_use of most."; the token goes into every link
// and into the upload script as it stands, without escaping.
std::string start_page(const std::string &token, const std::vector<FolderEntry> &files, int in_use, int most) {
  std::string page = "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Tavelin's Machine</title>";
  page += STYLE;
  page += "</head><body><div class=\"text\">\n<h1>Tavelin's Machine</h1>\n"
          "<p>Open a data file: the workbench opens in a page of its own.</p>\n<ul id=\"files\">\n";
  // Each data file is a link to /session with its name HTML-escaped; the '&' between query parts
  // is written as &amp; inside the attribute.
  for (const auto &f : files)
    page += "<li><a href=\"/session?file=" + html_escape(f.name) + "&amp;token=" + token + "\">" + html_escape(f.name) +
            "</a> (" + std::to_string(f.size) + " bytes)</li>\n";
  // An empty folder still gives one list item, so the list is never bare.
  if (files.empty()) page += "<li>(no data files here)</li>\n";
  page += "</ul>\n<h2>Your own data file</h2>\n"
          "<p>A reflection file (.in), an MTZ file (.mtz), a SHELX file (.hkl) or an mmCIF file (.cif).</p>\n"
          "<p><input type=\"file\" id=\"upload\"> <button id=\"send\">Open</button></p>\n"
          "<p id=\"refusal\"></p>\n<p>Sessions in use: " +
          std::to_string(in_use) + " of " + std::to_string(most) + ".</p>\n</div>\n<script>\nconst TOKEN = \"" + token +
          "\";\n";
  // The upload script posts the chosen file's bytes as the body to /upload with the name
  // URI-encoded; a refused upload shows the server's answer text, an accepted one must answer JSON
  // with an upload field, whose value opens /session?upload=ID. A failed request or an answer that
  // is not JSON shows its error.
  page += R"(document.getElementById('send').onclick = async () => {
  const input = document.getElementById('upload'), refusal = document.getElementById('refusal');
  if (!input.files.length) { refusal.textContent = 'Choose a file first.'; return; }
  const file = input.files[0];
  refusal.textContent = 'Sending ' + file.name + ' ...';
  try {
    const answer = await fetch('/upload?name=' + encodeURIComponent(file.name) + '&token=' + TOKEN, {method: 'POST', body: file});
    const text = await answer.text();
    if (!answer.ok) { refusal.textContent = text; return; }
    location.href = '/session?upload=' + encodeURIComponent(JSON.parse(text).upload) + '&token=' + TOKEN;
  } catch (e) {
    refusal.textContent = 'The file could not be sent: ' + e;
  }
};
</script></body></html>
)";
  return page;
}

// source is written into the script and into the WebSocket URL exactly as given, and token into
// the script and the link back; neither is escaped here. The script asks for a window the
// browser's size held to 800..3840 by 600..2400 pixels; a wait note retries in 10 seconds, and
// only a start note lets events be sent.
std::string session_page(const std::string &token, const std::string &source) {
  std::string page = "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Tavelin's Machine</title>";
  page += STYLE;
  // Binary messages are picture records read little-endian: a uint32 kind at 0; kind 67 ('C') is a
  // colour map of 256 byte triples from offset 28, packed so each triple lands in red, green and
  // blue of a little-endian image; any other kind gives window width and height at 4 and 8, the
  // rectangle's left, top, width and height at 12 to 24, and width*height colour indices from 28.
  // A new window size resizes the canvas, which clears it. Text messages are JSON notes keyed by
  // t.
  page += R"(</head><body>
<canvas id="window" width="0" height="0" tabindex="0"></canvas>
<button id="tab" title="The keys the browser keeps, and the session's files">Keys and files</button>
<div id="panel">
<p id="state">Starting the program ...</p>
<p>Mouse buttons as in the window; Shift+click is a middle click (for a touchpad). Keys go to the program
while this page has the focus; the buttons give the keys the browser keeps.</p>
<p><label><input type="checkbox" id="shift"> Shift with the buttons</label>
<span id="keys"></span></p>
<h3>Files of this session</h3><ul id="outputs"><li>(none yet)</li></ul>
<p><a href="/?token=)" + token + R"(">Back to the data files</a></p>
<p id="message"></p>
<p><button id="back">Back to the window</button></p>
</div>
<script>
// The window fills the page; the panel lies below it, out of sight until the tab is pressed.
document.documentElement.className = 'session';
document.getElementById('tab').onclick = () => document.getElementById('panel').scrollIntoView();
document.getElementById('back').onclick = () => { window.scrollTo(0, 0); canvas.focus(); };
const TOKEN = ")" + token + R"(";
const SOURCE = ")" + source + R"(";
const KEYS = )" + key_table() + R"(;
const LEFT = )" + std::to_string(LEFTMOUSE) + ", MIDDLE = " + std::to_string(MIDDLEMOUSE) + ", RIGHT = " + std::to_string(RIGHTMOUSE) +
          ", WHEELUP = " + std::to_string(WHEELUP) + ", WHEELDOWN = " + std::to_string(WHEELDOWN) +
          ", SHIFT = " + std::to_string(LEFTSHIFTKEY) + R"(;
const canvas = document.getElementById('window'), context = canvas.getContext('2d');
const state = document.getElementById('state'), message = document.getElementById('message');
let socket = null, colours = new Uint32Array(256), session = '', running = false, waiting = false;

function send(line) { if (socket && socket.readyState === 1 && running) socket.send(line); }
// Window pixels count from the lower left.
function at(e) {
  const r = canvas.getBoundingClientRect();
  const x = Math.max(0, Math.min(canvas.width - 1, Math.floor(e.clientX - r.left)));
  const y = Math.max(0, Math.min(canvas.height - 1, canvas.height - 1 - Math.floor(e.clientY - r.top)));
  return x + ' ' + y;
}
function draw(view) {
  const kind = view.getUint32(0, true);
  if (kind === 67) {  // 'C': the colour map
    const bytes = new Uint8Array(view.buffer, view.byteOffset + 28, 768);
    for (let i = 0; i < 256; ++i) colours[i] = 0xff000000 | bytes[3 * i + 2] << 16 | bytes[3 * i + 1] << 8 | bytes[3 * i];
    return;
  }
  const width = view.getUint32(4, true), height = view.getUint32(8, true);
  const x = view.getUint32(12, true), top = view.getUint32(16, true);
  const w = view.getUint32(20, true), h = view.getUint32(24, true);
  if (canvas.width !== width || canvas.height !== height) { canvas.width = width; canvas.height = height; }
  const image = context.createImageData(w, h), rgba = new Uint32Array(image.data.buffer);
  const indices = new Uint8Array(view.buffer, view.byteOffset + 28, w * h);
  for (let i = 0; i < indices.length; ++i) rgba[i] = colours[indices[i]];
  context.putImageData(image, x, top);
  canvas.dataset.frames = (+(canvas.dataset.frames || 0) + 1).toString();
}
function showFiles(files) {
  const list = document.getElementById('outputs');
  list.textContent = '';
  if (!files.length) { list.innerHTML = '<li>(none yet)</li>'; return; }
  for (const f of files) {
    const item = document.createElement('li'), link = document.createElement('a');
    link.href = '/files/' + session + '/' + encodeURIComponent(f.name) + '?token=' + TOKEN;
    link.download = f.name;
    link.textContent = f.name;
    item.appendChild(link);
    item.appendChild(document.createTextNode(' (' + f.size + ' bytes)'));
    list.appendChild(item);
  }
}
function open() {
  waiting = false;
  const w = Math.max(800, Math.min(3840, window.innerWidth)), h = Math.max(600, Math.min(2400, window.innerHeight));
  socket = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws?' + SOURCE +
                         '&w=' + w + '&h=' + h + '&token=' + TOKEN);
  socket.binaryType = 'arraybuffer';
  socket.onmessage = (m) => {
    if (typeof m.data !== 'string') { draw(new DataView(m.data)); return; }
    const note = JSON.parse(m.data);
    if (note.t === 'start') { session = note.id; running = true; state.textContent = 'Running ' + note.file + '.'; canvas.focus(); }
    else if (note.t === 'files') showFiles(note.files);
    else if (note.t === 'wait') { waiting = true; state.textContent = 'All ' + note.most + ' sessions are in use: please wait, this page tries again in 10 seconds.'; setTimeout(open, 10000); }
    else if (note.t === 'ended') {
      running = false;
      state.textContent = note.shown ? 'The program has ended; its last words:' : 'The program did not start:';
      message.textContent = note.text;
    } else if (note.t === 'error') message.textContent = note.text;
  };
  socket.onclose = () => {
    if (running) state.textContent = 'The session has ended.';
    else if (!session && !waiting) state.textContent = 'No session: the file is no longer offered, or the server has stopped.';
    running = false;
  };
}
const downs = {};  // the device each mouse button pressed
canvas.addEventListener('mousedown', (e) => {
  e.preventDefault();
  canvas.focus();
  const device = e.button === 0 ? (e.shiftKey ? MIDDLE : LEFT) : e.button === 1 ? MIDDLE : e.button === 2 ? RIGHT : 0;
  if (!device) return;
  downs[e.button] = device;
  send('d ' + device + ' ' + at(e));
});
window.addEventListener('mouseup', (e) => {
  const device = downs[e.button];
  if (!device) return;
  delete downs[e.button];
  send('u ' + device + ' ' + at(e));
});
let moved = null;
canvas.addEventListener('mousemove', (e) => {
  if (moved === null) requestAnimationFrame(() => { send('m ' + moved); moved = null; });
  moved = at(e);
});
canvas.addEventListener('contextmenu', (e) => e.preventDefault());
canvas.addEventListener('wheel', (e) => {
  e.preventDefault();
  if (!e.deltaY) return;
  const device = e.deltaY < 0 ? WHEELUP : WHEELDOWN;
  send('d ' + device + ' ' + at(e));
  send('u ' + device + ' ' + at(e));
}, {passive: false});
const held = new Set();
window.addEventListener('keydown', (e) => {
  const device = KEYS[e.code];
  if (!device || e.altKey || e.ctrlKey || e.metaKey) return;
  e.preventDefault();
  if (e.repeat || held.has(device)) return;
  held.add(device);
  send('d ' + device + ' ' + at0());
});
window.addEventListener('keyup', (e) => {
  const device = KEYS[e.code];
  if (!device || !held.has(device)) return;
  e.preventDefault();
  held.delete(device);
  send('u ' + device + ' ' + at0());
});
// A key goes with the cursor where the mouse last was.
let last = '0 0';
canvas.addEventListener('mousemove', (e) => { last = at(e); });
function at0() { return last; }
window.addEventListener('blur', () => { for (const d of held) send('u ' + d + ' ' + last); held.clear(); });
function key(device) {
  const shift = document.getElementById('shift').checked;
  if (shift) send('d ' + SHIFT + ' ' + last);
  send('d ' + device + ' ' + last);
  send('u ' + device + ' ' + last);
  if (shift) send('u ' + SHIFT + ' ' + last);
  canvas.focus();
}
const buttons = document.getElementById('keys');
for (const [label, device] of [['Esc', KEYS.Escape]].concat([...Array(12).keys()].map((i) => ['F' + (i + 1), KEYS['F' + (i + 1)]]))) {
  const b = document.createElement('button');
  b.textContent = label;
  b.id = 'key-' + label;
  b.onclick = () => key(device);
  buttons.appendChild(b);
}
open();
</script></body></html>
)";
  // The script sends text lines only while a session runs: "d DEVICE X Y" and "u DEVICE X Y" for
  // presses and releases, "m X Y" for moves, at most one per animation frame, with Y counted up
  // from the bottom row (the top row of a 600-high window is 599). Shift with the left button is
  // the middle button, and a release uses the device remembered at its press. A wheel step is a
  // press and release of WHEELUP or WHEELDOWN. Keys carry the last mouse place, repeats are
  // dropped, and losing focus releases every held key.
  return page;
}
