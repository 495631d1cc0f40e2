-- entry
print_log("main")
