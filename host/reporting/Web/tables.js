// Shared by report pages: a table of class "sortable" sorts its body rows by the column whose
// heading is clicked, ascending first, then descending; the heading is marked
// "sorted-ascending" or "sorted-descending". Cells that all read as numbers (currency signs,
// group separators and a trailing "%" aside; "(12.00)" is negative) sort as numbers.
(function () {
    "use strict";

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

    function sortTable(table, column, descending) {
        var body = table.tBodies[0];
        if (!body)
            return;
        var rows = Array.prototype.slice.call(body.rows);
        var texts = rows.map(function (row) {
            var cell = row.cells[column];
            return cell ? cell.textContent.trim() : "";
        });
        var numbers = texts.map(numberOf);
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
        order.forEach(function (i) { body.appendChild(rows[i]); });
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

    function installAll() {
        Array.prototype.forEach.call(document.querySelectorAll("table.sortable"), install);
    }

    if (document.readyState === "loading")
        document.addEventListener("DOMContentLoaded", installAll);
    else
        installAll();
})();
