// The access trace: filtered by device and kind, shown a page of rows at a time. The filters can
// also be set from the address: #device=TSC&kind=tsc.
(function () {
  "use strict";
  var PAGE_ROWS = 500;
  var data = JSON.parse(document.getElementById("trace-data").textContent);
  var deviceSelect = document.getElementById("trace-device");
  var kindSelect = document.getElementById("trace-kind");
  var body = document.querySelector("#trace-table tbody");
  var count = document.getElementById("trace-count");
  var more = document.getElementById("trace-more");
  var matching = [];
  var shown = 0;

  function addOptions(select, values) {
    values.slice().sort().forEach(function (value) {
      var option = document.createElement("option");
      option.value = value;
      option.textContent = value;
      select.appendChild(option);
    });
  }

  function kinds() {
    var seen = {};
    data.records.forEach(function (record) { seen[record[2]] = true; });
    return Object.keys(seen);
  }

  function cell(row, text) {
    var td = document.createElement("td");
    td.textContent = text;
    row.appendChild(td);
  }

  function showMore() {
    var end = Math.min(matching.length, shown + PAGE_ROWS);
    var rows = document.createDocumentFragment();
    for (; shown < end; ++shown) {
      var record = matching[shown];
      var row = document.createElement("tr");
      cell(row, String(record[0]));
      cell(row, (record[1] / 1000).toFixed(3) + " \u00b5s");
      cell(row, record[2]);
      cell(row, data.devices[record[3]]);
      cell(row, String(record[4]));
      cell(row, record[5]);
      cell(row, record[6]);
      cell(row, record[7] ? "yes" : "");
      rows.appendChild(row);
    }
    body.appendChild(rows);
    count.textContent = matching.length + " of " + data.embedded + " accesses match; " +
        shown + " shown";
    more.hidden = shown >= matching.length;
  }

  function apply() {
    var device = deviceSelect.value;
    var kind = kindSelect.value;
    var deviceIndex = data.devices.indexOf(device);
    matching = data.records.filter(function (record) {
      return (device === "" || record[3] === deviceIndex) && (kind === "" || record[2] === kind);
    });
    body.textContent = "";
    shown = 0;
    showMore();
  }

  function fromAddress() {
    var params = new URLSearchParams(location.hash.slice(1));
    if (params.has("device")) { deviceSelect.value = params.get("device"); }
    if (params.has("kind")) { kindSelect.value = params.get("kind"); }
  }

  addOptions(deviceSelect, data.devices);
  addOptions(kindSelect, kinds());
  deviceSelect.addEventListener("change", apply);
  kindSelect.addEventListener("change", apply);
  more.addEventListener("click", showMore);
  window.addEventListener("hashchange", function () { fromAddress(); apply(); });
  fromAddress();
  apply();
}());
