// Shared by report pages: a table of class "sortable" sorts its body rows by the column whose
// heading is clicked, ascending first, then descending; the heading is marked
// "sorted-ascending" or "sorted-descending". A cell sorts by its "data-sort" value where it has
// one (a date as yyyy-MM-dd, an amount or a quantity as a plain number), which the page writes
// because the text it shows reads another way in the user's language ("1/2/26", "1.234,50 €");
// else by its text. Values that all read as numbers sort as numbers: a "data-sort" value as a
// plain number, a text with currency signs, group separators and a trailing "%" aside
// ("(12.00)" is negative); others as text.
//
// A long table of class "report" (five hundred rows and more: a report over years of records)
// is shown as blocks of rows, each its own table with the same columns, that the engine lays
// out only once they come near the view. Laid out whole, such a table keeps the engine busy
// for seconds before the page shows. The columns take the widths the whole table would give
// them (measured on its first rows and the rows with the longest text of each column); the
// first block keeps the heading, the last the footer. For printing the table is whole again.
(function () {
    "use strict";

    var LONG_TABLE = 500; // rows from which a table is shown in blocks
    var BLOCK = 250; // rows per block

    function numberOf(text) {
        var t = text.replace(/[\s\u00a0]/g, "");
        // Dates and times ("05/01/2024", "2024-01-05", "9:30") are not amounts.
        if (/[\/:]/.test(t) || /[0-9].*-/.test(t))
            return null;
        var negative = /^\(.*\)$/.test(t) || /^[^0-9]*-/.test(t);
        t = t.replace(/[^0-9.,]/g, "");
        if (!/[0-9]/.test(t))
            return null;
        // The last "." or "," with one or two digits after it is the decimal point.
        var match = /[.,](\d{1,2})$/.exec(t);
        var whole = match ? t.slice(0, match.index) : t;
        var value = parseFloat(whole.replace(/[.,]/g, "") + (match ? "." + match[1] : ""));
        return negative ? -value : value;
    }

    // The tables shown in blocks, each with its rows in order and the blocks after the first.
    var blocked = new Map();

    // The body rows in their order, whether the table is whole or in blocks.
    function rowsOf(table) {
        var state = blocked.get(table);
        if (state)
            return state.rows.slice();
        return table.tBodies[0] ? Array.prototype.slice.call(table.tBodies[0].rows) : [];
    }

    // Puts `rows`, in that order, back into the table's body or its blocks.
    function placeRows(table, rows) {
        var state = blocked.get(table);
        if (!state) {
            var whole = document.createDocumentFragment();
            rows.forEach(function (row) { whole.appendChild(row); });
            table.tBodies[0].textContent = "";
            table.tBodies[0].appendChild(whole);
            return;
        }
        state.rows = rows;
        state.bodies.forEach(function (body, index) {
            var fragment = document.createDocumentFragment();
            rows.slice(index * BLOCK, (index + 1) * BLOCK).forEach(function (row) { fragment.appendChild(row); });
            body.textContent = "";
            body.appendChild(fragment);
        });
    }

    var PLAIN_NUMBER = /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/;

    // What a cell sorts by: its text, and its number (null when it reads as none).
    function sortKey(cell) {
        if (!cell)
            return {text: "", number: null};
        if (cell.hasAttribute("data-sort")) {
            var value = cell.getAttribute("data-sort").trim();
            return {text: value, number: PLAIN_NUMBER.test(value) ? parseFloat(value) : null};
        }
        var text = cell.textContent.trim();
        return {text: text, number: numberOf(text)};
    }

    function sortTable(table, column, descending) {
        if (!table.tBodies[0])
            return;
        var rows = rowsOf(table);
        var keys = rows.map(function (row) { return sortKey(row.cells[column]); });
        var texts = keys.map(function (key) { return key.text; });
        var numbers = keys.map(function (key) { return key.number; });
        var numeric = texts.every(function (text, i) { return text === "" || numbers[i] !== null; });
        var order = rows.map(function (row, i) { return i; });
        order.sort(function (a, b) {
            var result;
            if (numeric)
                result = (numbers[a] === null ? -Infinity : numbers[a]) - (numbers[b] === null ? -Infinity : numbers[b]);
            else
                result = texts[a].localeCompare(texts[b], undefined, {numeric: true, sensitivity: "base"});
            return (descending ? -result : result) || a - b;
        });
        placeRows(table, order.map(function (i) { return rows[i]; }));
    }

    function install(table) {
        var head = table.tHead;
        if (!head || !head.rows.length)
            return;
        var headings = head.rows[head.rows.length - 1].cells;
        Array.prototype.forEach.call(headings, function (heading, column) {
            heading.addEventListener("click", function () {
                var descending = heading.classList.contains("sorted-ascending");
                Array.prototype.forEach.call(headings, function (other) {
                    other.classList.remove("sorted-ascending", "sorted-descending");
                });
                heading.classList.add(descending ? "sorted-descending" : "sorted-ascending");
                sortTable(table, column, descending);
            });
        });
    }

    function isLong(table) {
        return table.tBodies.length === 1 && table.tBodies[0].rows.length >= LONG_TABLE;
    }

    // While the page is read, the rows of a long table past its first block are taken out of
    // the page before each frame, so that the engine does not lay out a growing table again
    // and again; they come back in blocks once the page is read. Frames are enough: no layout
    // comes between them (none while the parser waits on a script), and watching every node
    // the parser adds instead costs a long page more than the layout it saves.
    var heldRows = new Map();

    function holdBack() {
        Array.prototype.forEach.call(document.querySelectorAll("table.report"), function (table) {
            // Once a table is known to be long, its new rows are held back at every frame.
            if (blocked.has(table) || (!heldRows.has(table) && !isLong(table)) || table.tBodies.length !== 1)
                return;
            var body = table.tBodies[0];
            // The parser may still be adding to the last row: it stays.
            var rows = Array.prototype.slice.call(body.rows, BLOCK, body.rows.length - 1);
            rows.forEach(function (row) { body.removeChild(row); });
            heldRows.set(table, (heldRows.get(table) || []).concat(rows));
        });
    }

    function whileLoading() {
        if (document.readyState !== "loading")
            return;
        holdBack();
        window.requestAnimationFrame(whileLoading);
    }

    // Every row of a table in its order, held-back rows included; null when none was held
    // back.
    function withHeldRows(table) {
        var held = heldRows.get(table);
        if (!held)
            return null;
        heldRows.delete(table);
        var rows = Array.prototype.slice.call(table.tBodies[0].rows);
        // Held rows came after the first block and before the rows read since.
        return rows.slice(0, BLOCK).concat(held, rows.slice(BLOCK));
    }

    // The share of the table's width each column takes, laid out over the first block and
    // the rows whose cells hold the longest text.
    function columnWidths(table, rows) {
        var body = table.tBodies[0];
        var longest = [];
        var widest = 0;
        rows.forEach(function (row, index) {
            var cells = row.cells;
            if (cells.length > rows[widest].cells.length)
                widest = index;
            for (var c = 0; c < cells.length; ++c) {
                var length = cells[c].textContent.length;
                if (!longest[c] || length > longest[c].length)
                    longest[c] = {length: length, index: index};
            }
        });
        var sample = rows.slice(0, BLOCK);
        var extra = [];
        longest.map(function (l) { return l.index; }).concat([widest]).forEach(function (index) {
            if (index >= BLOCK && extra.indexOf(rows[index]) < 0)
                extra.push(rows[index]);
        });
        body.textContent = "";
        sample.concat(extra).forEach(function (row) { body.appendChild(row); });
        var total = table.getBoundingClientRect().width;
        var widths = Array.prototype.map.call(rows[widest].cells, function (cell) {
            return 100 * cell.getBoundingClientRect().width / total;
        });
        extra.forEach(function (row) { body.removeChild(row); });
        // A table that is not laid out (in a hidden part of the page) has no widths to keep.
        return total > 0 ? widths : null;
    }

    function toBlocks(table, rows) {
        var widths = columnWidths(table, rows);
        if (!widths) {
            placeRows(table, rows);
            return;
        }
        var body = table.tBodies[0];
        var state = {table: table, rows: rows, bodies: [body], boxes: [], columns: null,
                     foot: table.tFoot, style: table.getAttribute("style")};
        var margin = window.getComputedStyle(table).marginBottom;
        var columns = document.createElement("colgroup");
        widths.forEach(function (width) {
            var column = document.createElement("col");
            column.style.width = width + "%";
            columns.appendChild(column);
        });
        table.insertBefore(columns, table.firstChild);
        state.columns = columns;
        table.style.tableLayout = "fixed";
        table.style.marginBottom = "0";
        var blockHeight = Math.ceil(body.getBoundingClientRect().height);
        var anchor = table;
        var last = table;
        for (var start = BLOCK; start < rows.length; start += BLOCK) {
            var box = document.createElement("div");
            box.className = "report-rows";
            box.style.contentVisibility = "auto";
            box.style.containIntrinsicSize = "auto " + blockHeight + "px";
            var part = table.cloneNode(false);
            part.removeAttribute("id");
            part.classList.remove("sortable");
            part.appendChild(columns.cloneNode(true));
            var partBody = document.createElement("tbody");
            part.appendChild(partBody);
            box.appendChild(part);
            anchor.parentNode.insertBefore(box, anchor.nextSibling);
            anchor = box;
            last = part;
            state.bodies.push(partBody);
            state.boxes.push(box);
        }
        if (state.foot)
            last.appendChild(state.foot);
        // The space after the table comes after the last block, where it meets the next
        // element's margin as the table's did.
        anchor.style.marginBottom = margin;
        blocked.set(table, state);
        placeRows(table, rows);
    }

    // Back to one table, as the page had it.
    function toWhole(state) {
        blocked.delete(state.table);
        var table = state.table;
        table.removeChild(state.columns);
        placeRows(table, state.rows);
        if (state.foot)
            table.appendChild(state.foot);
        state.boxes.forEach(function (box) { box.parentNode.removeChild(box); });
        if (state.style === null)
            table.removeAttribute("style");
        else
            table.setAttribute("style", state.style);
    }

    function blockLongTables() {
        Array.prototype.forEach.call(document.querySelectorAll("table.report"), function (table) {
            if (blocked.has(table))
                return;
            var rows = withHeldRows(table);
            if (!rows && !isLong(table))
                return;
            rows = rows || Array.prototype.slice.call(table.tBodies[0].rows);
            if (table.tBodies.length === 1)
                toBlocks(table, rows);
            else
                placeRows(table, rows);
        });
    }

    function installAll() {
        blockLongTables();
        Array.prototype.forEach.call(document.querySelectorAll("table.sortable"), install);
    }

    // The tables of class "report" as the page shows them, for scripts that hand them on (an
    // export): `tables()` the page's tables, not the blocks a long one is shown in; `rows(table)`
    // its rows in the order shown, whole or in blocks (rows still held back while the page is
    // read included): the heading's, the body's, the footer's.
    window.ReportTables = {
        tables: function () {
            return Array.prototype.filter.call(document.querySelectorAll("table.report"), function (table) {
                return !table.parentNode.classList.contains("report-rows");
            });
        },
        rows: function (table) {
            var state = blocked.get(table);
            var body = [];
            if (state) {
                body = state.rows.slice();
            } else {
                Array.prototype.forEach.call(table.tBodies, function (part) {
                    body = body.concat(Array.prototype.slice.call(part.rows));
                });
                var held = heldRows.get(table);
                if (held)
                    body = body.slice(0, BLOCK).concat(held, body.slice(BLOCK));
            }
            var foot = state ? state.foot : table.tFoot;
            var head = table.tHead ? Array.prototype.slice.call(table.tHead.rows) : [];
            return head.concat(body, foot ? Array.prototype.slice.call(foot.rows) : []);
        }
    };

    window.addEventListener("beforeprint", function () { Array.from(blocked.values()).forEach(toWhole); });
    window.addEventListener("afterprint", blockLongTables);

    if (document.readyState === "loading") {
        window.requestAnimationFrame(whileLoading);
        document.addEventListener("DOMContentLoaded", installAll);
    } else {
        installAll();
    }
})();
