-- Neovim's own LSP client on ahk-pitfalls-cli --lsp: open a script, wait for
-- its diagnostics, edit it, wait again. Run headless:
--   AHK_CLI=... AHK_SAMPLE=... nvim --headless -u NONE -i NONE -n -c "luafile nvim_lsp_test.lua"
-- It ends Neovim with status 0 when every check holds, 1 otherwise.
local failures = {}
local function check(ok, what)
  if not ok then table.insert(failures, what) end
end

local function finish()
  if #failures == 0 then
    io.stdout:write("nvim LSP test: all checks hold\n")
    vim.cmd("qall!")
  else
    io.stderr:write("nvim LSP test failed:\n  " .. table.concat(failures, "\n  ") .. "\n")
    vim.cmd("cquit 1")
  end
end

-- A copy of the sample script, so that the edit touches nothing of the tree.
local dir = vim.fn.tempname()
vim.fn.mkdir(dir, "p")
local script = dir .. "/sample.ahk"
vim.fn.writefile(vim.fn.readfile(os.getenv("AHK_SAMPLE"), "b"), script, "b")
vim.cmd("edit " .. vim.fn.fnameescape(script))
local buf = vim.api.nvim_get_current_buf()

local client = vim.lsp.start_client({
  name = "ahk-pitfalls",
  cmd = { os.getenv("AHK_CLI"), "--lsp" },
  root_dir = dir,
})
check(client ~= nil, "the client starts")
vim.lsp.buf_attach_client(buf, client)

-- The diagnostics as "line:code:message", in line order.
local function seen()
  local out = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    local code = d.code or (d.user_data and d.user_data.lsp and d.user_data.lsp.code)
    table.insert(out, string.format("%d:%s:%s", d.lnum, code, d.message))
  end
  table.sort(out, function(a, b) return tonumber(a:match("^%d+")) < tonumber(b:match("^%d+")) end)
  return table.concat(out, "\n")
end

local function wait_for(expected, what)
  local ok = vim.wait(15000, function() return seen() == expected end, 50)
  check(ok, what .. ":\nexpected\n" .. expected .. "\ngot\n" .. seen())
end

wait_for(table.concat({
  '2:pitfall-2:"=" usage as assignment',
  '3:pitfall-3:"IF" should be followed by "("',
  '5:pitfall-4:"LOOP" shoud be followed by  "%", "{" or digit',
  '9:pitfall-6:"IF" with command in the same line or it\'s missing a global "("',
  '10:pitfall-5:"ELSE IF" should be followed by "("',
  '14:pitfall-1:"WHILE" with at least 2 lines with same indent without "{}"',
}, "\n"), "the six findings of the sample")

-- Line 3 becomes an assignment with ":=", and line 6's Loop gets its count
-- right; a new line 2 brings a finding of its own.
vim.api.nvim_buf_set_lines(buf, 2, 3, false, { "count := 0" })
vim.api.nvim_buf_set_text(buf, 5, 4, 5, 6, { " " })
vim.api.nvim_buf_set_lines(buf, 1, 1, false, { "total = 1" })
wait_for(table.concat({
  '1:pitfall-2:"=" usage as assignment',
  '4:pitfall-3:"IF" should be followed by "("',
  '10:pitfall-6:"IF" with command in the same line or it\'s missing a global "("',
  '11:pitfall-5:"ELSE IF" should be followed by "("',
  '15:pitfall-1:"WHILE" with at least 2 lines with same indent without "{}"',
}, "\n"), "the findings after the edit")

vim.lsp.stop_client(client)
finish()
