return 'util'
