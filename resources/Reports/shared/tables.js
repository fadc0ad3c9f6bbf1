// Sorts the rows of every table with the class "sortable" when a heading is clicked; a
// second click reverses the order. A cell's "data-sort" attribute, when present, is what
// it sorts by (dates as yyyy-MM-dd, amounts as plain numbers).
(function () {
    function sortValue(cell) {
        var text = cell.hasAttribute("data-sort") ? cell.getAttribute("data-sort") : cell.textContent;
        text = text.trim();
        var number = text === "" ? NaN : Number(text);
        return isNaN(number) ? { text: text.toLowerCase() } : { number: number };
    }
    function compare(a, b) {
        if (a.number !== undefined && b.number !== undefined)
            return a.number - b.number;
        var x = a.text !== undefined ? a.text : String(a.number);
        var y = b.text !== undefined ? b.text : String(b.number);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    function sortTable(table, column, heading) {
        var body = table.tBodies[0];
        if (!body)
            return;
        var ascending = !heading.classList.contains("sorted-ascending");
        var rows = Array.prototype.slice.call(body.rows);
        rows.sort(function (r1, r2) {
            var c = compare(sortValue(r1.cells[column]), sortValue(r2.cells[column]));
            return ascending ? c : -c;
        });
        rows.forEach(function (row) { body.appendChild(row); });
        Array.prototype.forEach.call(heading.parentNode.cells, function (cell) {
            cell.classList.remove("sorted-ascending", "sorted-descending");
        });
        heading.classList.add(ascending ? "sorted-ascending" : "sorted-descending");
    }
    document.addEventListener("DOMContentLoaded", function () {
        Array.prototype.forEach.call(document.querySelectorAll("table.sortable"), function (table) {
            if (!table.tHead || !table.tHead.rows.length)
                return;
            Array.prototype.forEach.call(table.tHead.rows[0].cells, function (heading, column) {
                heading.addEventListener("click", function () { sortTable(table, column, heading); });
            });
        });
    });
})();
