-- entry of the test scripts
local util = require("util")
main_loaded = util.answer()
