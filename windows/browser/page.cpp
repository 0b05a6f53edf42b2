// The page of the browser view: the markup, its script and its style, embedded
// in the program (no file is read at run time).
//
// This file defines what page.h declares.
#include "windows/browser/page.h"

#include <cstdint>
#include <mutex>

#include "core/lock.h"
#include "platform/ui/resources.h"
#include "platform/win32/hex.h"

namespace browser {

namespace {

// The bitmap strip of the objects' small images (16 x 16 each, side by side)
// in the programs' resources: the images the console's nodes and rows name
// by their image index.
constexpr WORD kSmallImagesBitmap = 18900;
// The exact height a strip must have to be taken, since SmallImagesData refuses any other. The
// script's icon() has the same 16 written out for its canvas, its loops and its offsets, so a
// change here has to be made there too. The width need not be a multiple of it: icon() leaves a
// place empty when (index + 1) * 16 passes the width, so a strip 40 wide gives images 0 and 1, and
// index 2 would need 48.
constexpr int kImageSize = 16;

// The token's mark stands in three places, which PageHtml fills: the meta element, from which the
// script takes the token for its request headers, and the addresses of the style and the script,
// as an element that loads a file cannot send a header of its own. The script is deferred so that
// the elements it looks up by id (status, scope, results, menu, dialogs) exist when it runs;
// renaming an id here breaks it there. The menu starts hidden, and the layer of dialogs starts
// empty and is filled from the state.
constexpr std::string_view kHtml = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="console-token" content="@TOKEN@">
<title>Mail Steward console</title>
<link rel="stylesheet" href="/app.css?token=@TOKEN@">
<script src="/app.js?token=@TOKEN@" defer></script>
</head>
<body>
<header id="bar"><span id="product">Mail Steward console</span><span id="status"></span></header>
<main id="console">
  <nav id="scope" aria-label="Console tree"></nav>
  <section id="results" aria-label="Results"></section>
</main>
<div id="menu" class="menu" hidden></div>
<div id="dialogs"></div>
</body>
</html>
)PAGE";

// The class names tie this to the elements the script makes. Controls are placed absolutely inside
// .client, which is relative for that reason, at the pixel positions the script sets on each. A
// group box takes no pointer events, so that its frame does not catch clicks meant for the
// controls it surrounds. The menu's z-index lifts it over the dialogs, which have none and stack
// in the order they are added, each backdrop covering what came before. The .menu rule sets no
// display on purpose of use: one would override the hidden attribute by which the script hides it.
constexpr std::string_view kStyle = R"PAGE(
* { box-sizing: border-box; }
body { margin: 0; font: 13px system-ui, sans-serif; color: #1d2433; background: #eef1f5; }
#bar { display: flex; justify-content: space-between; padding: 6px 12px; background: #2b4a6f; color: #fff; }
#status { opacity: 0.8; }
#console { display: flex; height: calc(100vh - 30px); }
#scope { width: 300px; overflow: auto; background: #fff; border-right: 1px solid #c8d0da; padding: 6px; }
#results { flex: 1; overflow: auto; padding: 6px; }
ul.tree { list-style: none; margin: 0; padding-left: 16px; }
#scope > ul.tree { padding-left: 0; }
.node { display: flex; align-items: center; gap: 2px; white-space: nowrap; }
.toggle { width: 16px; text-align: center; cursor: pointer; color: #555; user-select: none; }
.label { padding: 1px 4px; cursor: default; border-radius: 2px; }
.icon { display: inline-block; flex: none; width: 16px; height: 16px; }
td .icon { vertical-align: middle; margin-right: 4px; }
.label.selected { background: #2b6cb0; color: #fff; }
table.rows { border-collapse: collapse; width: 100%; background: #fff; }
table.rows th { text-align: left; background: #dde3ea; padding: 3px 6px; border-bottom: 1px solid #c8d0da; }
table.rows td { padding: 3px 6px; border-bottom: 1px solid #eef1f5; }
table.rows tr.selected td { background: #2b6cb0; color: #fff; }
.view { padding: 12px; color: #555; }
.menu { position: fixed; background: #fff; border: 1px solid #8896a8; box-shadow: 2px 2px 6px rgba(0,0,0,.25);
        min-width: 160px; z-index: 50; padding: 2px 0; }
.menu div { padding: 4px 14px; cursor: default; }
.menu div:hover { background: #2b6cb0; color: #fff; }
.menu div.disabled { color: #999; }
.menu div.disabled:hover { background: none; color: #999; }
.menu hr { margin: 2px 0; border: none; border-top: 1px solid #ccd; }
#dialogs .backdrop { position: fixed; inset: 0; background: rgba(20, 30, 45, 0.35); }
.dialog { position: fixed; left: 50%; top: 50%; transform: translate(-50%, -50%); background: #f0f0f0;
          border: 1px solid #56657a; box-shadow: 4px 4px 14px rgba(0,0,0,.35); }
.dialog .title { display: flex; justify-content: space-between; background: #2b4a6f; color: #fff; padding: 4px 8px; }
.dialog .title button { background: none; border: none; color: #fff; cursor: pointer; font-size: 14px; }
.dialog .client { position: relative; }
.dialog.file { max-width: 85vw; }
.dialog.file .body { max-height: 70vh; overflow: auto; background: #fff; margin: 0; padding: 8px; }
.dialog.file pre { margin: 0; font-size: 12px; white-space: pre-wrap; }
.dialog.file iframe.page { display: block; width: 80vw; height: 65vh; border: none; background: #fff; }
.dialog.file .names button { display: block; width: 100%; text-align: left; background: none; border: none;
                             padding: 3px 6px; cursor: pointer; }
.dialog.file .names button:hover { background: #2b6cb0; color: #fff; }
.ctl { position: absolute; font-size: 12px; }
.ctl.static { white-space: pre-wrap; overflow: hidden; }
.ctl.group { border: 1px solid #b8c0cc; border-radius: 3px; pointer-events: none; }
.ctl.group span { position: absolute; top: -8px; left: 6px; background: #f0f0f0; padding: 0 3px; }
.ctl.push { padding: 0; }
.ctl.check, .ctl.radio { display: flex; align-items: center; gap: 4px; white-space: nowrap; }
.ctl.listbox, .ctl.list, .ctl.tree { background: #fff; border: 1px solid #8896a8; overflow: auto; }
.ctl.listbox div { padding: 1px 4px; cursor: default; }
.ctl .selected { background: #2b6cb0; color: #fff; }
.ctl.tabs { display: flex; gap: 2px; align-items: flex-end; border-bottom: 1px solid #8896a8; }
.ctl.tabs button { border: 1px solid #8896a8; border-bottom: none; background: #e2e6ec; padding: 2px 8px; }
.ctl.tabs button.selected { background: #f0f0f0; font-weight: 600; }
.ctl textarea, .ctl input[type=text], .ctl input[type=password], .ctl select { width: 100%; height: 100%; font: inherit; }
.ctl progress { width: 100%; height: 100%; }
.ask { padding: 12px 16px; min-width: 320px; max-width: 560px; }
.ask p { white-space: pre-wrap; margin: 0 0 12px; }
.ask .path { width: 100%; margin-bottom: 12px; font: inherit; }
.ask .buttons { display: flex; justify-content: flex-end; gap: 8px; }
.ask .buttons button { min-width: 72px; }
)PAGE";

// The first line has to stay the directive alone, as PageScript inserts the images after its
// newline. The script asks for the state every 700 ms unless a post is under way, and again after
// each post. An unchanged text is not rendered, which leaves the elements alone while nothing
// happens; a changed one rebuilds the dialogs whole. Text being typed survives that in "dirty",
// from which editBox refills the field until sendText has had its answer. Inputs are chained in
// send(), and a failed one does not stop those after it.
constexpr std::string_view kScript = R"PAGE('use strict';
(function () {
  // The token comes with the page and goes with every request in a header
  // (a cookie would reach this computer's other consoles too); the address
  // that carried it is cleared.
  const token = document.querySelector('meta[name="console-token"]').content;
  history.replaceState(null, '', '/');
  let lastText = '';
  let state = null;
  const dirty = {};        // edits typed into and not yet sent, by control
  let busy = 0;

  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // Inputs go one after another, in the order the person gave them: a field
  // left for a button sends its text before the button's click.
  let queue = Promise.resolve();
  function send(fields) {
    const next = queue.then(function () { return post(fields); });
    queue = next.catch(function () {});
    return next;
  }

  async function post(fields) {
    busy++;
    try {
      const body = new URLSearchParams(fields);
      const reply = await fetch('/input', { method: 'POST', body: body, credentials: 'omit',
                                             headers: { 'X-Console-Token': token } });
      const answer = await reply.json().catch(function () { return {}; });
      if (!reply.ok && reply.status !== 202) status(answer.error || ('refused: ' + reply.status));
      return answer;
    } finally {
      busy--;
      refresh();
    }
  }

  function status(text) { document.getElementById('status').textContent = text || ''; }

  async function refresh() {
    try {
      const reply = await fetch('/state', { credentials: 'omit', cache: 'no-store',
                                             headers: { 'X-Console-Token': token } });
      if (!reply.ok) { status(reply.status === 503 ? 'working...' : 'state: ' + reply.status); return; }
      const text = await reply.text();
      status('');
      if (text === lastText && text.indexOf('"busy":true') >= 0) status('working...');
      if (text === lastText) return;
      lastText = text;
      state = JSON.parse(text);
      render();
    } catch (e) {
      status('the console does not answer');
    }
  }

  // --- Context menus ---------------------------------------------------------------
  function hideMenu() { document.getElementById('menu').hidden = true; }
  document.addEventListener('click', hideMenu);
  document.addEventListener('keydown', function (e) { if (e.key === 'Escape') hideMenu(); });

  async function openMenu(target, x, y) {
    const answer = await send(Object.assign({ do: 'menu' }, target));
    const menu = document.getElementById('menu');
    menu.replaceChildren();
    (answer.entries || []).forEach(function (entry) {
      if (entry.separator) { menu.appendChild(el('hr')); return; }
      const item = el('div', entry.disabled ? 'disabled' : '', (entry.checked ? '\u2713 ' : '') + entry.name);
      item.title = entry.status || '';
      item.dataset.command = entry.command;
      if (!entry.disabled) {
        item.addEventListener('click', function () {
          hideMenu();
          send(Object.assign({ do: 'command', command: String(entry.command) }, target));
        });
      }
      menu.appendChild(item);
    });
    if (!menu.firstChild) return;
    menu.style.left = x + 'px';
    menu.style.top = y + 'px';
    menu.hidden = false;
  }

  // --- The console ------------------------------------------------------------------
  // An object's small image from the strip of images by its index, drawn
  // from the strip's pixels (the page loads no images); an empty place of
  // the same size for none.
  const drawn = {};
  function icon(index) {
    const strip = typeof kImageStrip === 'undefined' ? null : kImageStrip;
    if (!strip || index === undefined || index < 0 || (index + 1) * 16 > strip.width) return el('span', 'icon');
    if (!drawn[index]) {
      const canvas = document.createElement('canvas');
      canvas.width = 16;
      canvas.height = 16;
      const context = canvas.getContext('2d');
      const image = context.createImageData(16, 16);
      for (let y = 0; y < 16; y++) {
        for (let x = 0; x < 16; x++) {
          const colour = parseInt(strip.pixels[y * strip.width + index * 16 + x], 16);
          const at = (y * 16 + x) * 4;
          const rgb = strip.colours[colour] || '000000';
          image.data[at] = parseInt(rgb.slice(0, 2), 16);
          image.data[at + 1] = parseInt(rgb.slice(2, 4), 16);
          image.data[at + 2] = parseInt(rgb.slice(4, 6), 16);
          image.data[at + 3] = colour === 0 ? 0 : 255;
        }
      }
      context.putImageData(image, 0, 0);
      drawn[index] = canvas;
    }
    const copy = document.createElement('canvas');
    copy.width = 16;
    copy.height = 16;
    copy.className = 'icon';
    copy.getContext('2d').drawImage(drawn[index], 0, 0);
    return copy;
  }

  function renderNode(node) {
    const li = el('li');
    const line = el('div', 'node');
    const toggle = el('span', 'toggle', node.hasChildren ? (node.expanded ? '\u25be' : '\u25b8') : '');
    if (node.hasChildren) {
      toggle.addEventListener('click', function (e) {
        e.stopPropagation();
        send({ do: node.expanded ? 'collapse' : 'expand', item: String(node.id) });
      });
    }
    const label = el('span', 'label' + (state.console.selected === node.id ? ' selected' : ''), node.text);
    label.dataset.item = node.id;
    label.addEventListener('click', function () { send({ do: 'select', item: String(node.id) }); });
    label.addEventListener('dblclick', function () {
      send({ do: node.expanded ? 'collapse' : 'expand', item: String(node.id) });
    });
    label.addEventListener('contextmenu', function (e) {
      e.preventDefault();
      openMenu({ item: String(node.id) }, e.clientX, e.clientY);
    });
    line.append(toggle, icon(node.expanded ? node.openImage : node.image), label);
    li.appendChild(line);
    if (node.expanded && node.children) {
      const ul = el('ul', 'tree');
      node.children.forEach(function (child) { ul.appendChild(renderNode(child)); });
      li.appendChild(ul);
    }
    return li;
  }

  function renderConsole() {
    const c = state.console;
    const scope = document.getElementById('scope');
    scope.replaceChildren();
    if (c.tree) {
      const ul = el('ul', 'tree');
      ul.appendChild(renderNode(c.tree));
      scope.appendChild(ul);
    }
    const results = document.getElementById('results');
    results.replaceChildren();
    if (c.viewType) { results.appendChild(el('div', 'view', 'This item shows ' + c.viewType)); return; }
    if (!c.selected) return;
    const table = el('table', 'rows');
    const head = el('tr');
    c.columns.forEach(function (title) { head.appendChild(el('th', '', title)); });
    table.appendChild(head);
    c.rows.forEach(function (row) {
      const tr = el('tr');
      tr.dataset.row = row.id;
      row.cells.forEach(function (cell, index) {
        const td = el('td');
        if (index === 0) td.appendChild(icon(row.image));
        td.appendChild(document.createTextNode(cell));
        tr.appendChild(td);
      });
      tr.addEventListener('click', function (e) { send({ do: 'select-row', row: String(row.id), add: e.ctrlKey ? '1' : '0' }); });
      tr.addEventListener('dblclick', function () { send({ do: 'open', row: String(row.id) }); });
      tr.addEventListener('contextmenu', function (e) {
        e.preventDefault();
        openMenu({ row: String(row.id) }, e.clientX, e.clientY);
      });
      table.appendChild(tr);
    });
    results.appendChild(table);
    if (!c.rows.length && c.noItemsText) results.appendChild(el('div', 'view empty', c.noItemsText));
    if (c.more && c.moreRowsText) results.appendChild(el('div', 'view', c.moreRowsText));
  }

  // --- Dialogs ----------------------------------------------------------------------
  function act(control, action, extra) {
    return send(Object.assign({ do: action, window: String(control.id) }, extra || {}));
  }

  function sendText(control, value) {
    return act(control, 'text', { text: value }).then(function () { delete dirty[control.id]; });
  }

  function editBox(control) {
    let input;
    if (control.multiline) {
      input = el('textarea');
    } else {
      input = el('input');
      input.type = control.password ? 'password' : 'text';
    }
    input.value = dirty[control.id] !== undefined ? dirty[control.id] : control.text;
    if (control.password && dirty[control.id] === undefined) input.placeholder = control.filled ? '\u2022'.repeat(8) : '';
    input.readOnly = control.readonly;
    input.addEventListener('input', function () { dirty[control.id] = input.value; });
    input.addEventListener('change', function () { if (dirty[control.id] !== undefined) sendText(control, input.value); });
    input.addEventListener('keydown', function (e) {
      if ((e.key === 'Enter' && !control.multiline) || e.key === 'Escape') {
        e.preventDefault();
        const key = e.key;
        const pending = dirty[control.id] !== undefined ? sendText(control, input.value) : Promise.resolve();
        pending.then(function () { act(control, 'key', { key: key }); });
      }
    });
    return input;
  }

  function treeItems(control, items) {
    const ul = el('ul', 'tree');
    items.forEach(function (item) {
      const li = el('li');
      const line = el('div', 'node');
      const toggle = el('span', 'toggle', item.hasChildren ? (item.expanded ? '\u25be' : '\u25b8') : '');
      if (item.hasChildren && !item.expanded) {
        toggle.addEventListener('click', function () { act(control, 'tree-expand', { node: String(item.id) }); });
      }
      line.appendChild(toggle);
      if (control.checkboxes) {
        const box = el('input');
        box.type = 'checkbox';
        box.checked = !!item.checked;
        box.addEventListener('click', function (e) {
          e.preventDefault();
          act(control, 'tree-check', { node: String(item.id), on: item.checked ? '0' : '1' });
        });
        line.appendChild(box);
      }
      const label = el('span', 'label' + (item.selected ? ' selected' : ''), item.text);
      label.addEventListener('click', function () { act(control, 'tree-select', { node: String(item.id) }); });
      line.appendChild(label);
      li.appendChild(line);
      if (item.children) li.appendChild(treeItems(control, item.children));
      ul.appendChild(li);
    });
    return ul;
  }

  function renderControl(control) {
    const kind = control.kind;
    let box;
    if (kind === 'push') {
      box = el('button', 'ctl push', control.text.replace(/&(.)/g, '$1'));
      box.addEventListener('click', function () { act(control, 'click'); });
    } else if (kind === 'check' || kind === 'radio') {
      box = el('label', 'ctl ' + kind);
      const input = el('input');
      input.type = kind === 'check' ? 'checkbox' : 'radio';
      input.checked = control.checked === 1;
      input.indeterminate = control.checked === 2;
      input.disabled = !control.enabled;
      input.addEventListener('click', function (e) { e.preventDefault(); act(control, 'click'); });
      box.append(input, document.createTextNode(control.text.replace(/&(.)/g, '$1')));
    } else if (kind === 'group') {
      box = el('div', 'ctl group');
      box.appendChild(el('span', '', control.text.replace(/&(.)/g, '$1')));
    } else if (kind === 'edit') {
      box = el('div', 'ctl edit');
      const input = editBox(control);
      input.disabled = !control.enabled;
      box.appendChild(input);
    } else if (kind === 'combo' && control.editable) {
      // An edit field with the entries offered: an entry chosen selects it,
      // other text is typed into the field.
      box = el('div', 'ctl combo');
      const input = el('input');
      input.type = 'text';
      const listId = 'entries-' + control.id;
      input.setAttribute('list', listId);
      input.value = dirty[control.id] !== undefined ? dirty[control.id] : control.text;
      input.disabled = !control.enabled;
      const entries = el('datalist');
      entries.id = listId;
      control.items.forEach(function (text) { entries.appendChild(el('option', '', text)); });
      input.addEventListener('input', function () { dirty[control.id] = input.value; });
      input.addEventListener('change', function () {
        const index = control.items.indexOf(input.value);
        if (index >= 0) {
          act(control, 'combo', { index: String(index) }).then(function () { delete dirty[control.id]; });
        } else {
          sendText(control, input.value);
        }
      });
      box.append(input, entries);
    } else if (kind === 'combo') {
      box = el('div', 'ctl combo');
      const select = el('select');
      if (control.selected < 0) select.appendChild(el('option', '', control.text));
      control.items.forEach(function (text, index) {
        const option = el('option', '', text);
        option.value = String(index);
        option.selected = index === control.selected;
        select.appendChild(option);
      });
      select.disabled = !control.enabled;
      select.addEventListener('change', function () { act(control, 'combo', { index: select.value }); });
      box.appendChild(select);
    } else if (kind === 'listbox') {
      box = el('div', 'ctl listbox');
      control.items.forEach(function (item, index) {
        const line = el('div', item.selected ? 'selected' : '', item.text);
        line.addEventListener('click', function () { act(control, 'row', { index: String(index) }); });
        box.appendChild(line);
      });
    } else if (kind === 'list') {
      box = el('div', 'ctl list');
      const table = el('table', 'rows');
      if (control.columns.length) {
        const head = el('tr');
        if (control.checkboxes) head.appendChild(el('th'));
        control.columns.forEach(function (title) { head.appendChild(el('th', '', title)); });
        table.appendChild(head);
      }
      control.rows.forEach(function (row, index) {
        const tr = el('tr', row.selected ? 'selected' : '');
        if (control.checkboxes) {
          const cell = el('td');
          const check = el('input');
          check.type = 'checkbox';
          check.checked = !!row.checked;
          check.addEventListener('click', function (e) {
            e.preventDefault();
            e.stopPropagation();
            act(control, 'row-check', { index: String(index), on: row.checked ? '0' : '1' });
          });
          cell.appendChild(check);
          tr.appendChild(cell);
        }
        row.cells.forEach(function (cell) { tr.appendChild(el('td', '', cell)); });
        tr.addEventListener('click', function (e) {
          act(control, 'row', { index: String(index), keys: String((e.ctrlKey ? 8 : 0) | (e.shiftKey ? 4 : 0)) });
        });
        tr.addEventListener('dblclick', function () { act(control, 'dblclick', { index: String(index) }); });
        table.appendChild(tr);
      });
      box.appendChild(table);
    } else if (kind === 'tree') {
      box = el('div', 'ctl tree');
      box.appendChild(treeItems(control, control.items));
    } else if (kind === 'tab') {
      box = el('div', 'ctl tabs');
      control.items.forEach(function (text, index) {
        const tab = el('button', index === control.selected ? 'selected' : '', text.replace(/&(.)/g, '$1'));
        tab.addEventListener('click', function () { act(control, 'tab', { index: String(index) }); });
        box.appendChild(tab);
      });
    } else if (kind === 'progress') {
      box = el('div', 'ctl progress');
      const bar = el('progress');
      bar.max = Math.max(1, control.max - control.min);
      bar.value = control.pos - control.min;
      box.appendChild(bar);
    } else {
      box = el('div', 'ctl static', (control.text || '').replace(/&(.)/g, '$1'));
    }
    if (box.tagName === 'BUTTON' || box.tagName === 'SELECT') box.disabled = !control.enabled;
    if (!control.enabled) box.classList.add('disabled');
    box.dataset.cid = control.cid;
    box.dataset.window = control.id;
    box.style.left = control.x + 'px';
    box.style.top = control.y + 'px';
    box.style.width = control.w + 'px';
    // A combo box's height counts its dropped-down list; closed it is one line.
    box.style.height = (kind === 'combo' ? Math.min(control.h, 24) : control.h) + 'px';
    return box;
  }

  function renderDialogs() {
    const layer = document.getElementById('dialogs');
    const focused = document.activeElement;
    const focusKey = focused && focused.closest && focused.closest('[data-window]') ?
        focused.closest('[data-window]').dataset.window : null;
    layer.replaceChildren();
    state.dialogs.forEach(function (dialog) {
      layer.appendChild(el('div', 'backdrop'));
      const frame = el('div', 'dialog');
      frame.dataset.dialog = dialog.id;
      const title = el('div', 'title');
      title.appendChild(el('span', '', dialog.title));
      const close = el('button', 'close', '\u2715');
      close.title = 'Close';
      close.addEventListener('click', function () {
        send({ do: 'close', window: String(dialog.id) });
      });
      title.appendChild(close);
      const client = el('div', 'client');
      client.style.width = dialog.w + 'px';
      client.style.height = dialog.h + 'px';
      dialog.controls.forEach(function (control) {
        if (control.visible) client.appendChild(renderControl(control));
      });
      frame.append(title, client);
      layer.appendChild(frame);
    });
    if (focusKey) {
      const again = layer.querySelector('[data-window="' + focusKey + '"]');
      const target = again && (again.matches('input,textarea,select,button') ? again : again.querySelector('input,textarea,select'));
      if (target) target.focus();
    }
  }

  // --- Documents and folders the console opened, read-only --------------------------
  function renderFiles() {
    const layer = document.getElementById('dialogs');
    (state.files || []).forEach(function (file, index) {
      const frame = el('div', 'dialog file');
      frame.dataset.file = file.id;
      frame.style.marginTop = (index * 24) + 'px';
      frame.style.marginLeft = (index * 24) + 'px';
      const title = el('div', 'title');
      title.appendChild(el('span', '', file.path));
      const close = el('button', 'close', '\u2715');
      close.title = 'Close';
      close.addEventListener('click', function () { send({ do: 'file-close', file: String(file.id) }); });
      title.appendChild(close);
      const body = el('div', 'body');
      if (file.folder) {
        const names = el('div', 'names');
        file.names.forEach(function (name) {
          const open = el('button', '', name);
          open.addEventListener('click', function () {
            send({ do: 'file-open', file: String(file.id), name: name });
          });
          names.appendChild(open);
        });
        body.appendChild(names);
      } else if (file.page) {
        // A page is shown rendered, in a frame sandboxed as any stored page
        // is: no script of it runs and it cannot reach this page. The server
        // sends it with a policy of its own, which keeps its styles and lets
        // it fetch nothing.
        const frameOfPage = el('iframe', 'page');
        frameOfPage.setAttribute('sandbox', '');
        frameOfPage.setAttribute('referrerpolicy', 'no-referrer');
        frameOfPage.title = file.path;
        frameOfPage.src = '/stored?token=' + encodeURIComponent(token) + '&file=' + encodeURIComponent(file.id);
        body.appendChild(frameOfPage);
      } else {
        body.appendChild(el('pre', '', file.text));
      }
      if (file.more && state.console.moreRowsText) body.appendChild(el('p', 'more', state.console.moreRowsText));
      frame.append(title, body);
      layer.appendChild(frame);
    });
  }

  // --- Questions: message boxes, the folder browser and the file dialogs -------------
  function renderQuestion() {
    const q = state.question;
    if (!q) return;
    const layer = document.getElementById('dialogs');
    layer.appendChild(el('div', 'backdrop'));
    const frame = el('div', 'dialog question');
    frame.dataset.question = q.id;
    frame.appendChild(el('div', 'title', state.console.tree ? state.console.tree.text : ''));
    const body = el('div', 'ask');
    body.appendChild(el('p', '', q.text));
    let path = null;
    if (q.kind === 'folder' || q.kind === 'open' || q.kind === 'save') {
      path = el('input');
      path.type = 'text';
      path.className = 'path';
      path.value = q.current;
      body.appendChild(path);
    }
    const buttons = el('div', 'buttons');
    const answer = function (yes) {
      const fields = { do: 'answer', question: String(q.id), yes: yes ? '1' : '0' };
      if (path) fields.path = path.value;
      send(fields);
    };
    const names = { ok: [['OK', true]], okcancel: [['OK', true], ['Cancel', false]],
                    yesno: [['Yes', true], ['No', false]], yesnocancel: [['Yes', true], ['No', false], ['Cancel', false]] };
    (names[q.buttons] || names.ok).forEach(function (pair) {
      const button = el('button', '', pair[0]);
      button.addEventListener('click', function () { answer(pair[1]); });
      buttons.appendChild(button);
    });
    body.appendChild(buttons);
    frame.appendChild(body);
    layer.appendChild(frame);
  }

  function render() {
    // A busy console keeps what it showed; its dialogs of other threads
    // (a working window) are shown all the same.
    if (state.console.busy) {
      status('working...');
    } else {
      renderConsole();
    }
    renderDialogs();
    renderFiles();
    renderQuestion();
  }

  refresh();
  setInterval(function () { if (busy === 0) refresh(); }, 700);
})();
)PAGE";

// The strip of small images as the script's data: its width, its colours
// ("rrggbb", the first the background, drawn clear) and its pixels, one
// hexadecimal digit of a colour index each, row after row from the top.
// Empty when no module holds the strip or it is not one of 16 colours.
std::string SmallImagesData() {
  // A bitmap in the resources is kept without the file header that a bitmap file begins with, so
  // offset 0 of the data is the information header, and the offsets below count from there.
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(kSmallImagesBitmap), RT_BITMAP);
  // A strip that is not found gives the same empty text as one that is refused further down.
  // PageScript does not tell the two apart: it serves the script without images and looks again at
  // the next call.
  if (found == nullptr) return {};
  // The length of the whole resource: the header, the colour table and the pixels have to fit in
  // it, which the checks below compare before anything past the fixed header is read.
  const DWORD size = SizeofResource(nullptr, found);
  // The pointer leads to the resource's own data, which is only read here and is not released;
  // what the function returns is a text built from it, holding no pointer into it.
  const auto* dib = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, found)));
  // The length of the plain information header (BITMAPINFOHEADER). The fields read below end at
  // offset 36, so a resource of at least this length holds them all.
  constexpr std::uint32_t kInfoSize = 40;
  // This has to come before the first use of word and dword, which read through the pointer
  // without checking the offset they are given.
  if (dib == nullptr || size < kInfoSize) return {};
  // Puts two bytes together with the lower one first, as the format stores them. Reading byte by
  // byte asks for no alignment of the data and does not depend on the processor's byte order: the
  // bytes 40 01 (hexadecimal) give 0x0140, or 320.
  const auto word = [dib](std::size_t at) { return static_cast<std::uint32_t>(dib[at] | (dib[at + 1] << 8)); };
  // Two words, the lower first: the bytes 28 00 00 00 (hexadecimal) give 40. As word returns an
  // unsigned 32-bit value, shifting the upper half by 16 cannot run into a sign bit.
  const auto dword = [&word](std::size_t at) { return word(at) | (word(at + 2) << 16); };
  // The header states its own length, which may be more than 40 in the later forms of the format.
  // The colour table begins after that length, so the offsets below use this value and not
  // kInfoSize; the fields read here stand at the same places in the longer forms.
  const std::uint32_t header = dword(0);
  // The format's width and height are signed and are read here as unsigned. A negative width
  // becomes a number far above 4096 and is refused by the check below.
  const std::uint32_t width = dword(4);
  // A negative height marks a bitmap stored from the top down. Read as unsigned it is a huge
  // number that differs from kImageSize, so such a strip is refused and the loop over the rows can
  // count on the bottom row being stored first.
  const std::uint32_t height = dword(8);
  // The number of entries in the colour table, which may be fewer than the depth allows. It sets
  // both where the pixels begin and how many colours the script is given.
  std::uint32_t colours = dword(32);
  // Zero in this field means a full table for the depth, which is 16 entries at 4 bits a pixel. It
  // is filled in before the depth is checked, which does no harm, as any other depth is refused
  // next.
  if (colours == 0) colours = 16;
  // The bytes of one stored row: 4 bits a pixel, rounded up to whole groups of 32 bits. A width of
  // 36 is 144 bits; (144 + 31) / 32 is 5 groups, so 20 bytes, of which 18 hold pixels and 2 are
  // padding. For an extreme width the product wraps round, but the width is tested ahead of the
  // sum that uses this value, so such a result goes unused.
  const std::uint32_t stride = (width * 4 + 31) / 32 * 4;
  // The tests run from left to right, and the sum comes last because its terms mean something only
  // once the depth, the height, the count of colours and the width have passed. With the width at
  // most 4096 a row takes at most 2048 bytes and the pixels 32768. For a strip 320 wide with a
  // 40-byte header and 16 colours the sum is 40 + 64 + 160 * 16 = 2664, and a resource of 2663
  // bytes is refused.
  if (header < kInfoSize || word(14) != 4 || height != kImageSize || colours > 16 || width == 0 || width > 4096 ||
      header + colours * 4 + stride * height > size) {
    return {};
  }
  // The text is put into the script as source, so it has to be a valid object literal as it
  // stands. Nothing in it needs escaping, as the values are decimal numbers and hexadecimal
  // digits. The names width, colours and pixels are those icon() reads.
  std::string out = "{\"width\":" + std::to_string(width) + ",\"colours\":[";
  // The table's order is kept, because each digit of the pixels is an index into this array. A
  // table shorter than 16 stays short: for a digit beyond its end icon() falls back to black.
  for (std::uint32_t i = 0; i < colours; ++i) {
    // An entry takes four bytes, and the fourth carries no colour and is passed over. With a
    // 40-byte header entry 3 begins at offset 52.
    const unsigned char* quad = dib + header + i * 4;  // blue, green, red
    // Opens the string of this colour, with a comma before every entry but the first, since a
    // comma ahead of the first would add an empty element and shift every index by one. The
    // closing quote follows the digits.
    out += i > 0 ? ",\"" : "\"";
    // Turns the stored order round to red, green, blue, the order in which icon() cuts the six
    // digits into pairs. The stored bytes ff 80 00 become "0080ff".
    const unsigned char rgb[] = {quad[2], quad[1], quad[0]};
    platform::AppendHex(out, rgb, sizeof rgb, platform::HexCase::kLower);
    out.push_back('"');
  }
  out += "],\"pixels\":\"";
  // The pixels follow the colour table directly: with a 40-byte header and 16 colours they begin
  // at offset 104. With fewer colours they begin earlier, which is why the count read from the
  // header is used and not a fixed 16.
  const unsigned char* bits = dib + header + colours * 4;
  // Counts from the top of the picture, so row 0 takes the stored row 15. The rows are written one
  // after another with nothing between them, and icon() finds a pixel by y * width + index * 16 +
  // x: in a strip 320 wide, the pixel at x 3, y 1 of image 2 is digit 320 + 32 + 3 = 355.
  for (std::uint32_t row = 0; row < height; ++row) {
    // The rows are kept from the bottom up.
    const unsigned char* line = bits + (height - 1 - row) * stride;
    // A byte holds two pixels, the left one in its upper half: 0x3a at the start of a row gives
    // "3" for x 0 and "a" for x 1. The loop ends at the width and not at the stride, so the
    // padding stays out of the text, as does the lower half of the last byte when the width is
    // odd; with it, each later row would be shifted.
    for (std::uint32_t x = 0; x < width; ++x)
      out.push_back(platform::HexDigit((line[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15, platform::HexCase::kLower));
  }
  out += "\"}";
  return out;
}

}  // namespace

// Fills the token into a copy of the markup, as the markup itself is constant and the token comes
// with each call. The token goes in as it is given, without escaping, into an attribute's value
// and into two query strings, so it has to consist of characters that have no meaning of their own
// in either.
std::string PageHtml(std::string_view token) {
  std::string page(kHtml);
  // Has to be spelt exactly as in kHtml: a mark written differently there is not found, and would
  // reach the browser as plain text in place of the token.
  const std::string_view mark = "@TOKEN@";
  // The search goes on behind the token just put in, not at its beginning. A token that contained
  // the mark itself would otherwise be found again and again, and the loop would not end. An empty
  // token works too: the mark is taken out and the search continues at the same place.
  for (std::size_t at = page.find(mark); at != std::string::npos; at = page.find(mark, at + token.size())) {
    page.replace(at, mark.size(), token);
  }
  return page;
}
// The style holds no token and is the same for every request, so the constant is handed out as it
// is, without a copy; the view stays valid as long as the program runs.
std::string_view PageStyle() { return kStyle; }

// Gives the script with the strip of images in front, or the bare script while no strip can be
// read. The view returned outlives the lock, which works because it points either to the constant
// or to a text that is not changed once made; a later change to that text would pull it away from
// under a caller still sending it. A page that loaded the bare script shows empty places for its
// icons until it is loaded again, as the strip comes only with the script.
std::string_view PageScript() {
  // Made once the programs' resources hold the strip of images (before
  // that, the page draws none).
  // Guards the script made. Held while the strip of images is read.
  static CVOKLock made_lock{kVOKLockTable, "PageScript::made_lock"};
  // Empty stands for not made yet. It is filled once and then kept, since views of it have been
  // given out. It is kept over calls so that the strip is read and turned into text a single time,
  // not at each load of the page.
  static std::string made;
  // Held from the test of the text to its assignment. Without it two calls at the same time could
  // both find the text empty, and the second would assign it anew while the first caller was
  // already reading its view.
  const CVOKLockGuard lock(made_lock);
  if (!made.empty()) return made;
  // Reads the resource again at each call until it succeeds, since the modules that hold the strip
  // may be loaded after the first page is asked for.
  const std::string images = SmallImagesData();
  // Leaves the kept text empty on purpose of trying again: storing the bare script there would fix
  // the page without icons for as long as the program runs. The script copes without the strip, as
  // icon() tests for kImageStrip with typeof, which raises no error for a name that was not
  // declared.
  if (images.empty()) return kScript;
  // After the script's first line, its strict-mode directive.
  const std::size_t firstLine = kScript.find('\n') + 1;
  // The parts become 'use strict'; then const kImageStrip = {...}; and then the function that
  // holds the rest. The directive counts only as the first statement, so with the images ahead of
  // it the script would run without strict mode. The declaration stands outside the function but
  // in the same script, where icon() can see it, and before the function runs, so the first
  // drawing already finds the images.
  made = std::string(kScript.substr(0, firstLine)) + "const kImageStrip = " + images + ";\n" +
         std::string(kScript.substr(firstLine));
  return made;
}

}  // namespace browser
