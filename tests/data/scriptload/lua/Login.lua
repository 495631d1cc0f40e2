return 'login from ui'
