return 'login from common'
